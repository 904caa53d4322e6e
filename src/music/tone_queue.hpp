#pragma once
// ToneQueue: the tone sequencer. Holds up to 32 waiting tone events and sounds them one
// after another on the machine's tone output, driven by the tone tick (2048 timer cycles,
// 1,193,180 / 2048 = 582.6 per second). Each event sounds for its sound_ticks, is silent
// for its silence_ticks, and the next one begins on the very next tick.
//
// Output states: Off (no tick runs), Idle (the tick runs, nothing sounds; it switches the
// output off by itself at the second standard timer tick, 33 to 64 tone ticks, after the
// music ran out) and Playing. Every 32nd tone tick is a standard timer tick; it is the one
// that drives the idle countdown, as the standard tick handler would be called there.
//
// Threads: exactly two parties share it. The program's thread calls enqueue,
// wait_nearly_done, drain, finish and reset (the game stores); the machine's tone output
// calls on_tone_tick (the tick takes), in the real program from the audio thread. They
// meet only in atomics: no lock, no allocation, no wait on the tick's side. The game's
// waits sleep in Machine::wait_until, which returns after ticks have run, and look again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/machine.hpp"
#include "music/tone_event.hpp"
#include "music/tone_sink.hpp"
#include "timing/clock.hpp"

namespace psr {

enum class OutputState : std::uint8_t { Off = 0, Idle = 1, Playing = 2 };

class ToneQueue final : public ToneTickHandler, public ToneSink {
 public:
  static constexpr std::size_t kCapacity = 32;
  // Tone ticks in one standard timer tick (65,536 / 2048).
  static constexpr std::uint8_t kTicksPerTimerTick = 32;

  // Obtains the storage for kCapacity events; nothing when it cannot be had.
  using StorageSource = std::unique_ptr<ToneEvent[]> (*)();
  static std::unique_ptr<ToneEvent[]> obtain_event_storage();

  ToneQueue(Machine& machine, Clock& clock, StorageSource storage_source = &obtain_event_storage);
  ~ToneQueue();
  ToneQueue(const ToneQueue&) = delete;
  ToneQueue& operator=(const ToneQueue&) = delete;

  // Stores one event, starting the output when it is Off; waits while 32 are waiting.
  // Error 7 when the storage cannot be had at the first call (nothing is stored then).
  void enqueue(const ToneEvent& event) override;
  // Returns when nothing is waiting and the tone now running has at most 10 ticks left;
  // at once when nothing is queued.
  void wait_nearly_done() override;
  // Waits until the last event's tone and silence have both run out.
  void drain();
  // Lets everything queued sound to its end, then switches the output off in step with
  // the standard timer tick. For the program's end.
  void finish();
  // Switches the output off in step with the standard timer tick, whatever it is doing,
  // and empties the queue. For the program's start.
  void reset();

  ToneTickResult on_tone_tick() noexcept override;

  OutputState state() const;
  std::size_t waiting() const;

 private:
  void start_output();
  void stop_output();
  void switch_off();
  void wait_for_timer_tick();
  void wait_for_ticks();
  bool nearly_done(std::uint32_t control) const;
  void count_down_phase(std::uint32_t control) noexcept;
  void advance(std::uint32_t control) noexcept;

  Machine& machine_;
  Clock& clock_;
  StorageSource storage_source_;
  // Obtained at the first enqueue, before the output is ever started, and kept. A slot is
  // written by the game only while it is free and read by the tick only while it waits;
  // the control word orders the two.
  std::unique_ptr<ToneEvent[]> ring_;
  std::size_t write_index_ = 0;  // the game's own

  // The control word, the one place where the game and the tick hand the queue over.
  // Putting the state and the waiting count in one word is what lets the tick's "nothing
  // waits, so Idle" and the game's "one more waits" never cross, and the game claim an
  // Idle queue (Idle -> Playing) while the tick may be switching it off (Idle -> Off):
  //   bits 0-1   OutputState
  //   bits 2-7   waiting count, 0 to 32 (the event sounding is no longer counted)
  //   bits 8-31  nearly-done count: ticks, wrapping, after which nothing was waiting and
  //              the tone running had at most 10 ticks left; the game's nearly-done wait
  //              sees from it that the moment came even when it woke up later
  std::atomic<std::uint32_t> control_{0};

  // The tick's own while the output runs, written by the game only while the state is
  // Idle or Off (the tick in Idle touches none of them but the two counters, which the
  // game writes only before it starts the output).
  std::atomic<std::size_t> read_index_{0};
  // Ticks left of the tone or silence now running:
  //   bits 0-15  low part, counted down each tick
  //   bits 16-31 high part, each unit 65536 more ticks
  std::atomic<std::uint32_t> phase_{0};
  std::atomic<std::uint16_t> pending_silence_{0};  // silence_ticks still to come
  std::atomic<std::uint16_t> divisor_{kSilentDivisor};
  std::atomic<std::uint8_t> chain_counter_{0};  // ticks to the next standard timer tick
  std::atomic<std::uint8_t> idle_counter_{0};   // standard timer ticks left in Idle
};

}  // namespace psr
