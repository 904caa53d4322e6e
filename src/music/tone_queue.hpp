#pragma once
// ToneQueue: the tone sequencer. Holds up to 32 waiting tone events and sounds them one
// after another on the machine's speaker, driven by the tone tick (2048 timer cycles,
// 1,193,180 / 2048 = 582.6 per second). Each event sounds for its sound_ticks, is silent
// for its silence_ticks, and the next one begins on the very next tick.
//
// Output states: Off (no tick runs), Idle (the tick runs, nothing sounds; it switches the
// output off by itself at the second standard timer tick, 33 to 64 tone ticks, after the
// music ran out) and Playing. Every 32nd tone tick is a standard timer tick; it is the one
// that drives the idle countdown, as the standard tick handler would be called there.
//
// Time base: machine time is the one clock. Tone tick k of a run falls at the exact instant
// origin + k * 2048 cycles, the origin being the standard timer tick at which the output
// was started. The queue is a model of the hardware run to the present whenever the
// program looks at it or stores into it, and its waits sleep until the exact instant the
// waited-for thing happens. No tick runs on another thread and nothing wakes the program
// between its waits.
//
// The speaker is told each stored event's start and end the moment the event is stored
// (they follow from what is already queued), and the switch-off that would follow it; a
// later store or a reset takes back what no longer holds. So the sound of a background
// tune goes on whole while the program sleeps.
//
// Threads: the program's thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/machine.hpp"
#include "music/tone_event.hpp"
#include "music/tone_sink.hpp"
#include "timing/clock.hpp"

namespace psr {

enum class OutputState : std::uint8_t { Off, Idle, Playing };

class ToneQueue final : public ToneSink {
 public:
  static constexpr std::size_t kCapacity = 32;
  // Tone ticks in one standard timer tick (65,536 / 2048).
  static constexpr std::uint8_t kTicksPerTimerTick = 32;

  // Obtains the storage for kCapacity events; nothing when it cannot be had.
  using StorageSource = std::unique_ptr<ToneEvent[]> (*)();
  static std::unique_ptr<ToneEvent[]> obtain_event_storage();

  ToneQueue(Machine& machine, Clock& clock, StorageSource storage_source = &obtain_event_storage);
  ToneQueue(const ToneQueue&) = delete;
  ToneQueue& operator=(const ToneQueue&) = delete;

  // Stores one event, starting the output when it is Off; waits while 32 are waiting.
  // Error 7 when the storage cannot be had at the first call (nothing is stored then).
  void enqueue(const ToneEvent& event) override;
  // Returns when nothing is waiting and the tone or silence now running has at most 10
  // ticks left; at once when nothing is queued.
  void wait_nearly_done() override;
  // Waits until the last event's tone and silence have both run out.
  void drain();
  // Lets everything queued sound to its end, then switches the output off in step with
  // the standard timer tick. For the program's end.
  void finish();
  // Switches the output off in step with the standard timer tick, whatever it is doing,
  // and empties the queue. For the program's start.
  void reset();

  // As of now.
  OutputState state();
  std::size_t waiting();

 private:
  Cycles instant_of(std::uint64_t tick) const;
  // Runs every tick whose instant has come.
  void run_to_present();
  void run_ticks_through(std::uint64_t last_tick);
  // One tone tick, as the timer interrupt runs it.
  void on_tick();
  void advance();
  void sleep_until(Cycles at);
  // Sleeps until the tick count next changes; answers that instant.
  Cycles wait_for_timer_tick();
  void start_output();
  void stop_output();
  void switch_off(Cycles at);
  // Tells the speaker what the event just stored will do.
  void send_ahead(const ToneEvent& event);
  // The first tick after `tick` at which the countdown in Idle would switch the output off.
  static std::uint64_t switch_off_tick_after(std::uint64_t tick);

  Machine& machine_;
  Speaker& speaker_;
  Clock& clock_;
  StorageSource storage_source_;
  // Obtained at the first enqueue and kept.
  std::unique_ptr<ToneEvent[]> ring_;

  OutputState state_ = OutputState::Off;
  Cycles origin_ = 0;                  // instant of tick 0 of the running output
  std::uint64_t ticks_run_ = 0;        // ticks of the running output that have run
  std::size_t read_index_ = 0;         // next event to take
  std::size_t write_index_ = 0;        // next free place
  std::size_t waiting_ = 0;            // stored and not yet taken (not the one sounding)
  std::uint32_t phase_ticks_ = 0;      // ticks left of the tone or silence now running
  std::uint16_t pending_silence_ = 0;  // silence_ticks still to come after the tone
  std::uint8_t chain_counter_ = 0;     // ticks to the next standard timer tick
  std::uint8_t idle_counter_ = 0;      // standard timer ticks left in Idle

  // Where what is stored leads, as ticks of the running output: the tick at which the last
  // stored event has run out (and the next would begin), and its tone's first tick and
  // length. Known from the store on, since ticks only ever count down.
  std::uint64_t tail_tick_ = 0;
  std::uint64_t last_begin_tick_ = 0;
  std::uint32_t last_sound_ticks_ = 0;
};

}  // namespace psr
