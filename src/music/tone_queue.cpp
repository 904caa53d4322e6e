#include "music/tone_queue.hpp"

#include <algorithm>
#include <new>

#include "core/program_exit.hpp"

namespace psr {
namespace {

constexpr std::uint32_t kStateMask = 0x3;
constexpr std::uint32_t kWaitingShift = 2;
constexpr std::uint32_t kWaitingUnit = 1U << kWaitingShift;
constexpr std::uint32_t kWaitingMask = 0x3FU << kWaitingShift;
constexpr std::uint32_t kNearlyDoneShift = 8;
constexpr std::uint32_t kNearlyDoneUnit = 1U << kNearlyDoneShift;

// The tick's standard handler ran once the chain counter ran out; Idle switches the output
// off at the second of those, so 33 to 64 ticks after the music ran out.
constexpr std::uint8_t kIdleTimerTicksAfterMusic = 2;
// From a fresh start the output waits this many standard timer ticks (about 14 s) for
// its first event before it gives up.
constexpr std::uint8_t kIdleTimerTicksAfterStart = 255;
// wait_nearly_done lets the caller go on this many ticks before the last tone ends, so
// that the next text's first event is queued before the output falls idle.
constexpr std::uint32_t kNearlyDoneTicks = 10;

OutputState state_of(std::uint32_t control) {
  return static_cast<OutputState>(control & kStateMask);
}
std::uint32_t waiting_of(std::uint32_t control) {
  return (control & kWaitingMask) >> kWaitingShift;
}
std::uint32_t nearly_done_count_of(std::uint32_t control) {
  return control >> kNearlyDoneShift;
}
std::uint32_t with_state(std::uint32_t control, OutputState state) {
  return (control & ~kStateMask) | static_cast<std::uint32_t>(state);
}
std::uint32_t with_state_and_waiting(std::uint32_t control, OutputState state,
                                     std::uint32_t waiting) {
  return (control & ~(kStateMask | kWaitingMask)) | (waiting << kWaitingShift) |
         static_cast<std::uint32_t>(state);
}

std::uint32_t low_part(std::uint32_t phase) {
  return phase & 0xFFFFU;
}
std::uint32_t high_part(std::uint32_t phase) {
  return phase >> 16;
}

// The countdown for `ticks` ticks. The low part is counted down first and the high part
// is taken from only when the low part reaches 0, after which the low part runs on from
// 65535; so a count whose low 16 bits are 0 is held with one high unit less, its low part
// 0 standing for 65536 (as it does after a high unit was taken).
std::uint32_t phase_for(std::uint32_t ticks) {
  ticks = std::max<std::uint32_t>(ticks, 1);
  std::uint32_t high = high_part(ticks);
  if (low_part(ticks) == 0) --high;
  return (high << 16) | low_part(ticks);
}

// While Playing a low part of 0 always means 65536 more ticks (the step that reaches 0
// goes on to the next phase or to Idle in the same tick).
bool in_last_ticks(std::uint32_t phase) {
  return high_part(phase) == 0 && low_part(phase) != 0 && low_part(phase) <= kNearlyDoneTicks;
}

}  // namespace

std::unique_ptr<ToneEvent[]> ToneQueue::obtain_event_storage() {
  return std::unique_ptr<ToneEvent[]>(new (std::nothrow) ToneEvent[kCapacity]{});
}

ToneQueue::ToneQueue(Machine& machine, Clock& clock, StorageSource storage_source)
    : machine_(machine), clock_(clock), storage_source_(storage_source) {}

ToneQueue::~ToneQueue() {
  // The machine must not call a tick of a queue that is gone.
  machine_.stop_tone_output();
}

OutputState ToneQueue::state() const {
  return state_of(control_.load(std::memory_order_acquire));
}

std::size_t ToneQueue::waiting() const {
  return waiting_of(control_.load(std::memory_order_acquire));
}

void ToneQueue::enqueue(const ToneEvent& event) {
  if (!ring_) {
    ring_ = storage_source_();
    if (!ring_) raise_error(kErrorNoStorage, FailingCall::PlayTune);
  }
  for (;;) {
    std::uint32_t control = control_.load(std::memory_order_acquire);
    switch (state_of(control)) {
      case OutputState::Off:
        start_output();
        break;
      case OutputState::Idle:
        // In Idle the tick touches nothing of the queue: start it afresh, the countdown at
        // 1 so that the event begins at the next tick.
        read_index_.store(0, std::memory_order_relaxed);
        phase_.store(1, std::memory_order_relaxed);
        pending_silence_.store(0, std::memory_order_relaxed);
        ring_[0] = event;
        write_index_ = 0;
        if (control_.compare_exchange_strong(
                control, with_state_and_waiting(control, OutputState::Playing, 1),
                std::memory_order_acq_rel, std::memory_order_acquire)) {
          write_index_ = 1;
          return;
        }
        // The tick switched the output off at this very tick: start it again.
        break;
      case OutputState::Playing:
        if (waiting_of(control) == kCapacity) {
          wait_for_ticks();
          break;
        }
        ring_[write_index_] = event;
        if (control_.compare_exchange_strong(control, control + kWaitingUnit,
                                             std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
          write_index_ = (write_index_ + 1) % kCapacity;
          return;
        }
        // The tick took an event or ran out of them at this moment: look again.
        break;
    }
  }
}

bool ToneQueue::nearly_done(std::uint32_t control) const {
  if (state_of(control) != OutputState::Playing) return true;
  return waiting_of(control) == 0 && in_last_ticks(phase_.load(std::memory_order_relaxed));
}

void ToneQueue::wait_nearly_done() {
  std::uint32_t control = control_.load(std::memory_order_acquire);
  // The tick counts the moments it left the queue nearly done, so that a moment that
  // passed between two wake-ups is not missed.
  const std::uint32_t moments_before = nearly_done_count_of(control);
  while (!nearly_done(control) && nearly_done_count_of(control) == moments_before) {
    wait_for_ticks();
    control = control_.load(std::memory_order_acquire);
  }
}

void ToneQueue::drain() {
  while (state() == OutputState::Playing) wait_for_ticks();
}

void ToneQueue::finish() {
  drain();
  stop_output();
}

void ToneQueue::reset() {
  stop_output();
}

void ToneQueue::wait_for_ticks() {
  if (machine_.tone_output_on()) {
    machine_.wait_until(kForever);
    return;
  }
  // The output was switched off under a playing queue (the machine was given back):
  // nothing will ever take the events, so forget them rather than wait for ever.
  switch_off();
}

void ToneQueue::wait_for_timer_tick() {
  const auto low_word = [this] { return static_cast<std::uint16_t>(clock_.tick_count()); };
  const std::uint16_t before = low_word();
  while (low_word() == before) machine_.wait_until(clock_.next_tick_at());
}

void ToneQueue::start_output() {
  // A tick that has just switched itself off may not have finished returning; after
  // this no tick of the old run can come.
  if (machine_.tone_output_on()) machine_.stop_tone_output();
  // Starting in step with the standard timer tick keeps every 32nd tone tick on it.
  wait_for_timer_tick();
  chain_counter_.store(kTicksPerTimerTick, std::memory_order_relaxed);
  idle_counter_.store(kIdleTimerTicksAfterStart, std::memory_order_relaxed);
  divisor_.store(kSilentDivisor, std::memory_order_relaxed);
  const std::uint32_t control = control_.load(std::memory_order_relaxed);
  control_.store(with_state_and_waiting(control, OutputState::Idle, 0), std::memory_order_release);
  machine_.start_tone_output(*this);
}

void ToneQueue::stop_output() {
  if (state() != OutputState::Off) wait_for_timer_tick();
  switch_off();
}

void ToneQueue::switch_off() {
  // Also when the tick has switched itself off: no tick runs after this returns, so the
  // queue is the game's alone.
  machine_.stop_tone_output();
  read_index_.store(0, std::memory_order_relaxed);
  write_index_ = 0;
  phase_.store(0, std::memory_order_relaxed);
  pending_silence_.store(0, std::memory_order_relaxed);
  divisor_.store(kSilentDivisor, std::memory_order_relaxed);
  control_.store(
      with_state_and_waiting(control_.load(std::memory_order_relaxed), OutputState::Off, 0),
      std::memory_order_release);
}

ToneTickResult ToneQueue::on_tone_tick() noexcept {
  const std::uint32_t control = control_.load(std::memory_order_acquire);
  switch (state_of(control)) {
    case OutputState::Playing: {
      count_down_phase(control);
      const auto chain =
          static_cast<std::uint8_t>(chain_counter_.load(std::memory_order_relaxed) - 1);
      chain_counter_.store(chain == 0 ? kTicksPerTimerTick : chain, std::memory_order_relaxed);
      // Everything the game waits for (a free place, the nearly-done moment, the end of the
      // music) changes the control word; a tick that only counted down leaves it asleep.
      const bool changed = control_.load(std::memory_order_relaxed) != control;
      return {divisor_.load(std::memory_order_relaxed), true, changed};
    }
    case OutputState::Idle: {
      const auto chain =
          static_cast<std::uint8_t>(chain_counter_.load(std::memory_order_relaxed) - 1);
      chain_counter_.store(chain, std::memory_order_relaxed);
      if (chain != 0) return {divisor_.load(std::memory_order_relaxed), true, false};
      // A standard timer tick.
      const auto idle =
          static_cast<std::uint8_t>(idle_counter_.load(std::memory_order_relaxed) - 1);
      idle_counter_.store(idle, std::memory_order_relaxed);
      chain_counter_.store(kTicksPerTimerTick, std::memory_order_relaxed);
      if (idle != 0) return {divisor_.load(std::memory_order_relaxed), true, false};
      std::uint32_t expected = control;
      if (control_.compare_exchange_strong(expected, with_state(control, OutputState::Off),
                                           std::memory_order_acq_rel, std::memory_order_relaxed)) {
        return {kSilentDivisor, false};
      }
      // The game claimed the queue at this very tick: play on.
      return {divisor_.load(std::memory_order_relaxed), true};
    }
    case OutputState::Off:
      break;
  }
  return {kSilentDivisor, false};
}

void ToneQueue::count_down_phase(std::uint32_t control) noexcept {
  const std::uint32_t phase = phase_.load(std::memory_order_relaxed);
  const std::uint32_t low = (low_part(phase) - 1) & 0xFFFFU;
  const std::uint32_t high = high_part(phase);
  if (low != 0) {
    phase_.store((high << 16) | low, std::memory_order_relaxed);
  } else if (high != 0) {
    // The low part runs on from 65535 at the next tick.
    phase_.store((high - 1) << 16, std::memory_order_relaxed);
  } else {
    advance(control);
  }

  std::uint32_t now = control_.load(std::memory_order_relaxed);
  if (state_of(now) == OutputState::Playing && waiting_of(now) == 0 &&
      in_last_ticks(phase_.load(std::memory_order_relaxed))) {
    // Fails only when the game stored one more at this moment: then it is not nearly done.
    control_.compare_exchange_strong(now, now + kNearlyDoneUnit, std::memory_order_release,
                                     std::memory_order_relaxed);
  }
}

void ToneQueue::advance(std::uint32_t control) noexcept {
  const std::uint16_t silence = pending_silence_.load(std::memory_order_relaxed);
  if (silence != 0) {
    phase_.store(silence, std::memory_order_relaxed);
    pending_silence_.store(0, std::memory_order_relaxed);
    divisor_.store(kSilentDivisor, std::memory_order_relaxed);
    return;
  }
  for (;;) {
    if (waiting_of(control) == 0) {
      // The music is over.
      idle_counter_.store(kIdleTimerTicksAfterMusic, std::memory_order_relaxed);
      divisor_.store(kSilentDivisor, std::memory_order_relaxed);
      if (control_.compare_exchange_strong(control, with_state(control, OutputState::Idle),
                                           std::memory_order_acq_rel, std::memory_order_acquire)) {
        return;
      }
      // The game stored one more at this moment: take it.
      continue;
    }
    const std::size_t read_index = read_index_.load(std::memory_order_relaxed);
    // The event is read before it is counted out: once it is, the game may reuse its slot.
    const ToneEvent event = ring_[read_index];
    read_index_.store((read_index + 1) % kCapacity, std::memory_order_relaxed);
    phase_.store(phase_for(event.sound_ticks), std::memory_order_relaxed);
    pending_silence_.store(event.silence_ticks, std::memory_order_relaxed);
    divisor_.store(std::max(event.divisor, kSilentDivisor), std::memory_order_relaxed);
    // Release: a game that sees the count drop sees this event's countdown too.
    control_.fetch_sub(kWaitingUnit, std::memory_order_release);
    return;
  }
}

}  // namespace psr
