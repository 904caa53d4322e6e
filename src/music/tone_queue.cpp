#include "music/tone_queue.hpp"

#include <algorithm>
#include <new>

#include "core/program_exit.hpp"

namespace psr {
namespace {

// The tick's standard handler ran once the chain counter ran out; Idle switches the output
// off at the second of those, so 33 to 64 ticks after the music ran out.
constexpr std::uint8_t kIdleTimerTicksAfterMusic = 2;
// From a fresh start the output waits this many standard timer ticks (about 14 s) for
// its first event before it gives up.
constexpr std::uint8_t kIdleTimerTicksAfterStart = 255;
// wait_nearly_done lets the caller go on this many ticks before the last tone ends, so
// that the next text's first event is queued before the output falls idle.
constexpr std::uint32_t kNearlyDoneTicks = 10;

std::uint32_t ticks_beyond_nearly_done(std::uint32_t ticks) {
  return ticks > kNearlyDoneTicks ? ticks - kNearlyDoneTicks : 0;
}

std::uint16_t sounded_divisor(std::uint16_t divisor) {
  return std::max(divisor, kSilentDivisor);
}

}  // namespace

std::unique_ptr<ToneEvent[]> ToneQueue::obtain_event_storage() {
  return std::unique_ptr<ToneEvent[]>(new (std::nothrow) ToneEvent[kCapacity]{});
}

ToneQueue::ToneQueue(Machine& machine, Clock& clock, StorageSource storage_source)
    : machine_(machine),
      speaker_(machine.speaker()),
      clock_(clock),
      storage_source_(storage_source) {}

OutputState ToneQueue::state() {
  run_to_present();
  return state_;
}

std::size_t ToneQueue::waiting() {
  run_to_present();
  return waiting_;
}

Cycles ToneQueue::instant_of(std::uint64_t tick) const {
  return origin_ + tick * kCyclesPerToneTick;
}

void ToneQueue::run_to_present() {
  if (state_ == OutputState::Off) return;
  const Cycles now = machine_.now();
  if (now < origin_) return;
  run_ticks_through((now - origin_) / kCyclesPerToneTick);
}

void ToneQueue::run_ticks_through(std::uint64_t last_tick) {
  while (state_ != OutputState::Off && ticks_run_ < last_tick) {
    // Ticks that only count down are taken together; the tick that changes something
    // runs on its own.
    const std::uint64_t quiet = state_ == OutputState::Playing
                                    ? std::min<std::uint64_t>(phase_ticks_, chain_counter_) - 1
                                    : chain_counter_ - 1u;
    const std::uint64_t skip = std::min(quiet, last_tick - ticks_run_);
    if (skip == 0) {
      on_tick();
      continue;
    }
    ticks_run_ += skip;
    chain_counter_ = static_cast<std::uint8_t>(chain_counter_ - skip);
    if (state_ == OutputState::Playing) phase_ticks_ -= static_cast<std::uint32_t>(skip);
  }
}

void ToneQueue::on_tick() {
  ++ticks_run_;
  switch (state_) {
    case OutputState::Playing:
      if (--phase_ticks_ == 0) advance();
      // The standard timer tick goes on counting the time of day.
      if (--chain_counter_ == 0) chain_counter_ = kTicksPerTimerTick;
      break;
    case OutputState::Idle:
      if (--chain_counter_ != 0) break;
      chain_counter_ = kTicksPerTimerTick;
      // Switched off without waiting for the standard tick: this is one.
      if (--idle_counter_ == 0) state_ = OutputState::Off;
      break;
    case OutputState::Off:
      break;
  }
}

void ToneQueue::advance() {
  if (pending_silence_ != 0) {
    phase_ticks_ = pending_silence_;
    pending_silence_ = 0;
    return;
  }
  if (waiting_ == 0) {
    // The music is over.
    state_ = OutputState::Idle;
    idle_counter_ = kIdleTimerTicksAfterMusic;
    return;
  }
  const ToneEvent& event = ring_[read_index_];
  read_index_ = (read_index_ + 1) % kCapacity;
  --waiting_;
  phase_ticks_ = std::max<std::uint32_t>(event.sound_ticks, 1);
  pending_silence_ = event.silence_ticks;
}

void ToneQueue::enqueue(const ToneEvent& event) {
  if (!ring_) {
    ring_ = storage_source_();
    if (!ring_) raise_error(kErrorNoStorage, FailingCall::PlayTune);
  }
  for (;;) {
    run_to_present();
    if (state_ == OutputState::Off) start_output();
    if (state_ == OutputState::Idle) {
      // Afresh, the countdown at 1 so that the event begins at the next tick. Nothing runs
      // a tick between here and the store.
      waiting_ = 0;
      read_index_ = write_index_ = 0;
      phase_ticks_ = 1;
      pending_silence_ = 0;
      tail_tick_ = ticks_run_ + 1;
      break;
    }
    if (waiting_ < kCapacity) break;
    // Full: a place frees when the event sounding has run out, silence and all.
    sleep_until(instant_of(ticks_run_ + phase_ticks_ + pending_silence_));
  }
  ring_[write_index_] = event;
  write_index_ = (write_index_ + 1) % kCapacity;
  ++waiting_;
  state_ = OutputState::Playing;
  send_ahead(event);
}

void ToneQueue::send_ahead(const ToneEvent& event) {
  const std::uint64_t begin = tail_tick_;
  const std::uint32_t sound_ticks = std::max<std::uint32_t>(event.sound_ticks, 1);
  const std::uint64_t tone_end = begin + sound_ticks;
  // The end foreseen for the music before this event is taken back from where it begins.
  speaker_.withdraw_from(instant_of(begin));
  speaker_.change(instant_of(begin), sounded_divisor(event.divisor));
  speaker_.change(instant_of(tone_end), kSilentDivisor);
  tail_tick_ = tone_end + event.silence_ticks;
  last_begin_tick_ = begin;
  last_sound_ticks_ = sound_ticks;
  speaker_.change(instant_of(switch_off_tick_after(tail_tick_)), kSpeakerOff);
}

std::uint64_t ToneQueue::switch_off_tick_after(std::uint64_t tick) {
  // Tick 0 is a standard timer tick, so every 32nd one is; Idle counts two of them.
  const std::uint64_t next_timer_tick = (tick / kTicksPerTimerTick + 1) * kTicksPerTimerTick;
  return next_timer_tick + (kIdleTimerTicksAfterMusic - 1) * kTicksPerTimerTick;
}

void ToneQueue::wait_nearly_done() {
  run_to_present();
  if (state_ != OutputState::Playing) return;
  // Nothing can be stored while this waits, so the moment is known now.
  const std::uint64_t tick = waiting_ == 0
                                 ? ticks_run_ + ticks_beyond_nearly_done(phase_ticks_)
                                 : last_begin_tick_ + ticks_beyond_nearly_done(last_sound_ticks_);
  sleep_until(instant_of(tick));
}

void ToneQueue::drain() {
  run_to_present();
  if (state_ == OutputState::Playing) sleep_until(instant_of(tail_tick_));
}

void ToneQueue::finish() {
  drain();
  stop_output();
}

void ToneQueue::reset() {
  stop_output();
}

void ToneQueue::sleep_until(Cycles at) {
  while (machine_.now() < at) machine_.wait_until(at);
}

Cycles ToneQueue::wait_for_timer_tick() {
  const Cycles at = clock_.next_tick_at();
  sleep_until(at);
  return at;
}

void ToneQueue::start_output() {
  // In step with the standard timer tick, so that every 32nd tone tick is one.
  origin_ = wait_for_timer_tick();
  ticks_run_ = 0;
  chain_counter_ = kTicksPerTimerTick;
  idle_counter_ = kIdleTimerTicksAfterStart;
  state_ = OutputState::Idle;
}

void ToneQueue::stop_output() {
  run_to_present();
  if (state_ == OutputState::Off) return;
  const Cycles at = wait_for_timer_tick();
  run_ticks_through((at - origin_) / kCyclesPerToneTick);
  // Switched off by itself meanwhile: the speaker was told so when the music was stored.
  if (state_ == OutputState::Off) return;
  switch_off(at);
}

void ToneQueue::switch_off(Cycles at) {
  speaker_.withdraw_from(at);
  speaker_.change(at, kSpeakerOff);
  state_ = OutputState::Off;
  waiting_ = 0;
  read_index_ = write_index_ = 0;
  phase_ticks_ = 0;
  pending_silence_ = 0;
}

}  // namespace psr
