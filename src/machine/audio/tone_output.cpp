#include "machine/audio/tone_output.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "machine/audio/audio_thread.hpp"
#include "machine/audio/output_shared.hpp"
#include "machine/audio/pulse_library.hpp"
#include "machine/audio/pulse_output.hpp"
#include "machine/audio/sdl_output.hpp"
#include "machine/audio/square_wave_synth.hpp"
#include "machine/posix/host_trace.hpp"

namespace psr {
namespace {

using posix::kNsPerMs;

// What of the past the timeline keeps for a stream that trails the clock.
constexpr Cycles kHistory = 3 * kCyclesPerSecond;
// How long stop() waits at most for the last sound to be heard.
constexpr std::int64_t kLongestPlayOutNs = 200 * kNsPerMs;
// How long stop() gives the output's thread to end before leaving it.
constexpr auto kThreadEndWait = std::chrono::milliseconds(10);

std::int64_t ns_of(std::chrono::milliseconds ms) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(ms).count();
}

// SDL_AUDIODRIVER names one of SDL's own ways: SDL is asked, as the user said.
bool sdl_asked_for() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  return driver != nullptr && *driver != '\0';
}

void run_output_thread(OutputShared& shared) {
  if (!sdl_asked_for()) {
    if (const std::unique_ptr<const PulseLibrary> library = PulseLibrary::load()) {
      if (run_pulse_output(shared, *library) == PulseEnd::Quit) {
        shared.end();
        return;
      }
    }
  }
  run_sdl_output(shared);
}

}  // namespace

ToneOutput::ToneOutput(posix::MonotonicClock clock, std::chrono::milliseconds device_linger)
    : clock_(clock), shared_(std::make_shared<OutputShared>(clock, ns_of(device_linger))) {}

ToneOutput::~ToneOutput() {
  stop();
}

void ToneOutput::start() {
  if (started_) return;
  started_ = true;
  shared_->busy_until.store(clock_.now(), std::memory_order_release);
  start_audio_thread("psr-audio", [shared = shared_] { run_output_thread(*shared); }).detach();
}

void ToneOutput::stop() {
  if (!started_) return;
  started_ = false;
  // The last sound that is still on its way to the speaker.
  Cycles sound_ends = 0;
  std::uint16_t before = timeline_.base_divisor;
  for (const SpeakerChange& change : timeline_.kept()) {
    if (before >= SquareWaveSynth::kMinAudibleDivisor) sound_ends = change.at;
    before = change.divisor;
  }
  const Cycles heard_at = sound_ends + shared_->heard_after.load(std::memory_order_acquire);
  const Cycles now = clock_.now();
  if (shared_->playing.load(std::memory_order_acquire) && heard_at > now) {
    const std::int64_t wait_ns =
        std::min(ns_from_cycles(heard_at - now).value_or(kLongestPlayOutNs), kLongestPlayOutNs);
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait_ns));
  }
  timeline_.withdraw_from(0);
  timeline_.base_divisor = kSpeakerOff;
  publish();
  shared_->quit.store(true, std::memory_order_release);
  shared_->wake.notify();
  std::unique_lock lock(shared_->mutex);
  // An idle thread ends at once; one inside the audio system is left to end by itself.
  shared_->changed.wait_for(lock, kThreadEndWait, [&] { return shared_->ended; });
  shared_->failures.take(posix::trace);
}

bool ToneOutput::device_playing() const {
  return shared_->playing.load(std::memory_order_acquire);
}

void ToneOutput::change(Cycles at, std::uint16_t divisor) {
  timeline_.add({at, divisor});
  untold_ = true;
}

void ToneOutput::withdraw_from(Cycles from) {
  timeline_.withdraw_from(from);
  untold_ = true;
}

void ToneOutput::tell() {
  shared_->failures.take(posix::trace);
  if (untold_) publish();
}

void ToneOutput::publish() {
  untold_ = false;
  const Cycles now = clock_.now();
  if (now > kHistory) timeline_.forget_before(now - kHistory);
  SpeakerTimeline& slot = shared_->exchange.back();
  slot.base_divisor = timeline_.base_divisor;
  slot.count = timeline_.count;
  std::copy_n(timeline_.changes.begin(), timeline_.count, slot.changes.begin());
  shared_->exchange.publish();
  if (timeline_.count > 0) {
    shared_->busy_until.store(timeline_.changes[timeline_.count - 1].at, std::memory_order_release);
  }
  if (started_) shared_->wake.notify();
}

}  // namespace psr
