// The page's sound as a listener hears it, from the samples recorded off its audio graph
// (48 kHz mono): notes are runs of 1 ms windows with sound in them, each with its length
// and the time to the next note in tone ticks, and its pitch from the zero crossings of its
// middle part.
export const kSampleRateHz = 48000;
export const kToneTickSamples = kSampleRateHz * 2048 / 1193180;

export function hear(samples) {
  const kWindow = 48;
  const runs = [];
  let runStart = 0;
  let inRun = false;
  for (let at = 0; at + kWindow <= samples.length; at += kWindow) {
    let energy = 0;
    for (let i = at; i < at + kWindow; ++i) energy += samples[i] * samples[i];
    const sounding = Math.sqrt(energy / kWindow) > 0.02;
    if (sounding && !inRun) runStart = at;
    if (!sounding && inRun) runs.push([runStart, at]);
    inRun = sounding;
  }
  return runs.map(([begin, end], n) => {
    const margin = Math.floor((end - begin) / 10);
    const crossings = [];
    for (let i = begin + margin + 1; i < end - margin; ++i) {
      if ((samples[i - 1] < 0) !== (samples[i] < 0)) crossings.push(i);
    }
    const frequencyHz = crossings.length < 3 ? 0 :
        ((crossings.length - 1) / 2) / ((crossings[crossings.length - 1] - crossings[0]) / kSampleRateHz);
    const periodTicks = n + 1 < runs.length ? (runs[n + 1][0] - begin) / kToneTickSamples : 0;
    return {startSample: begin, soundTicks: (end - begin) / kToneTickSamples, periodTicks, frequencyHz};
  });
}

// The opening tune: divisor of the timer's 1,193,180 Hz, ticks sounding, ticks to the next
// note (0: the last).
export const kOpeningTuneNotes = [
  {divisor: 1129, soundTicks: 127, periodTicks: 145}, {divisor: 847, soundTicks: 127, periodTicks: 145},
  {divisor: 677, soundTicks: 127, periodTicks: 145}, {divisor: 564, soundTicks: 190, periodTicks: 217},
  {divisor: 677, soundTicks: 127, periodTicks: 145}, {divisor: 564, soundTicks: 255, periodTicks: 0},
];

// Records what the page's audio player puts out, from now on, into window.psrRecorded:
// blocks of 4096 frames that are not all silence, each with the audio clock's frame it
// began at.
export async function startRecording(page) {
  await page.waitForFunction(() => psrPage.sound.ready);
  await page.evaluate(async () => {
    const code = `
      class Recorder extends AudioWorkletProcessor {
        constructor() { super(); this.block = new Float32Array(4096); this.filled = 0; this.first = 0; }
        process(inputs) {
          const input = inputs[0][0];
          if (!input) return true;
          if (this.filled === 0) this.first = currentFrame;
          this.block.set(input, this.filled);
          this.filled += input.length;
          if (this.filled === this.block.length) {
            if (this.block.some((sample) => sample !== 0)) {
              this.port.postMessage({frame: this.first, samples: this.block.slice()});
            }
            this.filled = 0;
          }
          return true;
        }
      }
      registerProcessor('psr-recorder', Recorder);`;
    const sound = psrPage.sound;
    const url = URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
    await sound.context.audioWorklet.addModule(url);
    const recorder = new AudioWorkletNode(sound.context, 'psr-recorder', {numberOfOutputs: 0});
    sound.node.connect(recorder);
    window.psrRecorded = [];
    recorder.port.onmessage = (message) => window.psrRecorded.push(message.data);
  });
}

// The recording as one run of samples from its first block's frame, gaps silent.
export async function recording(page) {
  const blocks = await page.evaluate(
      () => window.psrRecorded.map((block) => ({frame: block.frame, samples: Array.from(block.samples)})));
  if (blocks.length === 0) return {firstFrame: null, samples: new Float32Array(0)};
  const firstFrame = blocks[0].frame;
  const last = blocks[blocks.length - 1];
  const samples = new Float32Array(last.frame + last.samples.length - firstFrame);
  for (const block of blocks) samples.set(block.samples, block.frame - firstFrame);
  return {firstFrame, samples};
}
