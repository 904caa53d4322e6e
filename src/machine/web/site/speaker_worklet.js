// The page's audio player, on the audio thread: plays the samples the program drew (the
// speaker's band-limited synth, 48 kHz) at the frames of the audio clock the page placed
// them at. What was given for a frame already played is lost and counted; a frame nothing
// was given for is silence.
const kRingFrames = 1 << 18;  // 5.5 s: more than the program ever writes ahead
const kMask = kRingFrames - 1;

class SpeakerPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(kRingFrames);
    this.lateFrames = 0;
    this.port.onmessage = (message) => this.take(message.data);
  }

  take(message) {
    if (message.drop) {
      this.ring.fill(0);
      return;
    }
    if (message.ask) {
      this.port.postMessage({lateFrames: this.lateFrames, frame: currentFrame});
      return;
    }
    const {at, samples} = message;
    const from = Math.max(at, currentFrame);
    const until = Math.min(at + samples.length, currentFrame + kRingFrames);
    this.lateFrames += from - at > 0 ? Math.min(from - at, samples.length) : 0;
    for (let frame = from; frame < until; ++frame) this.ring[frame & kMask] = samples[frame - at];
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    for (let i = 0; i < out.length; ++i) {
      const at = (currentFrame + i) & kMask;
      out[i] = this.ring[at];
      this.ring[at] = 0;
    }
    return true;
  }
}

registerProcessor('psr-speaker', SpeakerPlayer);
