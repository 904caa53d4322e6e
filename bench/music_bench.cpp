// Cost of the music layer's two hot paths: reading a tune into tone events (play_tune,
// for each of the game's tunes and a long one) and running the tone queue to the present
// one tone tick on (what the program pays per tick when it looks at the queue while music
// sounds; looking less often costs less, since ticks that only count down are taken
// together).
//
// The "events" counter is the tone events queued per second of benchmark time. The queue
// is kept fed: "countdown" with long notes (almost every tick only counts down), "short
// notes" with 4 sounding and 4 silent ticks (a phase ends every fourth tick, and the
// refilling enqueues, each telling the speaker its changes, are counted in).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "music/music_player.hpp"
#include "music/tone_queue.hpp"

namespace psr {
namespace {

// Takes every event at once.
class CountingSink final : public ToneSink {
 public:
  void enqueue(const ToneEvent& event) override {
    benchmark::DoNotOptimize(event);
    ++events;
  }
  void wait_nearly_done() override {}
  std::int64_t events = 0;
};

// A machine on virtual time that the benchmark moves on itself; its speaker forgets what
// it is told.
class BenchMachine final : public Machine, public Speaker {
 public:
  void take_over() override {}
  void give_back() override {}
  Cycles now() override { return now_; }
  Cycles cycles_since_local_midnight() override { return now_; }
  VideoMemory& video() override { return video_; }
  void present() override {}
  void set_keyboard_handler(KeyboardHandler*) override {}
  void wait_until(Cycles deadline) override { now_ = std::max(now_, deadline); }
  Speaker& speaker() override { return *this; }
  void change(Cycles at, std::uint16_t divisor) override { benchmark::DoNotOptimize(at + divisor); }
  void withdraw_from(Cycles from) override { benchmark::DoNotOptimize(from); }

  void advance(Cycles cycles) { now_ += cycles; }

 private:
  Cycles now_ = 0;
  VideoMemory video_{};
};

void play(benchmark::State& state, std::string_view tune) {
  MusicState music;
  CountingSink sink;
  for (auto _ : state) {
    play_tune(tune, music, sink);
    benchmark::ClobberMemory();
  }
  state.counters["events"] =
      benchmark::Counter(static_cast<double>(sink.events), benchmark::Counter::kIsRate);
}

void BM_PlayTune_Opening(benchmark::State& state) {
  play(state, "T240MFCfa>c.<a>l2C");
}
void BM_PlayTune_Win(benchmark::State& state) {
  play(state, "MF O3 L6 C C C L4 < G L6 > E E E C");
}
void BM_PlayTune_Lose(benchmark::State& state) {
  play(state, "MF O1 L4 G G L8 G L4 G L4 B- L8 A L4 A L6 G L4 G L6 F+ L4 G");
}
void BM_PlayTune_Long(benchmark::State& state) {
  std::string tune = "T200 L8 MS";
  for (int i = 0; i < 100; ++i) tune += "C D# E- F+ G.. A16 B-32 > C < N37 P8 O3 L16 O4 L8 ";
  play(state, tune);
}
BENCHMARK(BM_PlayTune_Opening);
BENCHMARK(BM_PlayTune_Win);
BENCHMARK(BM_PlayTune_Lose);
BENCHMARK(BM_PlayTune_Long);

void tick_fed(benchmark::State& state, ToneEvent event) {
  BenchMachine machine;
  Clock clock(machine);
  ToneQueue tones(machine, clock);
  for (auto _ : state) {
    machine.advance(kCyclesPerToneTick);
    if (tones.waiting() == 0) {
      for (std::size_t i = 0; i < ToneQueue::kCapacity; ++i) tones.enqueue(event);
    }
  }
}

void BM_RunToPresentPerTick_Countdown(benchmark::State& state) {
  tick_fed(state, {1129, 7643, 1091});
}
void BM_RunToPresentPerTick_ShortNotes(benchmark::State& state) {
  tick_fed(state, {1129, 4, 4});
}
BENCHMARK(BM_RunToPresentPerTick_Countdown);
BENCHMARK(BM_RunToPresentPerTick_ShortNotes);

}  // namespace
}  // namespace psr
