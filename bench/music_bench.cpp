// Cost of the music layer's two hot paths: reading a tune into tone events (play_tune,
// for each of the game's tunes and a long one) and the tone tick (ToneQueue::on_tone_tick),
// which runs 582.6 times a second on the audio thread while music sounds.
//
// The "events" counter is the tone events queued per second of benchmark time. The tick
// is measured while the queue is kept fed: "countdown" with long notes (almost every tick
// only counts down), "short notes" with 4 sounding and 4 silent ticks (a phase ends every
// fourth tick, and the refilling enqueues are counted in).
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

// A machine on virtual time whose tone output ticks only when the benchmark calls the
// tick itself; waiting moves the time to the deadline.
class BenchMachine final : public Machine {
 public:
  void take_over() override {}
  void give_back() override {}
  Cycles now() override { return now_; }
  Cycles cycles_since_local_midnight() override { return now_; }
  VideoMemory& video() override { return video_; }
  void present() override {}
  void set_keyboard_handler(KeyboardHandler*) override {}
  void wait_until(Cycles deadline) override {
    if (handler_ != nullptr) {
      handler_->on_tone_tick();
      now_ += kCyclesPerToneTick;
    } else if (deadline != kForever) {
      now_ = std::max(now_, deadline);
    }
  }
  void start_tone_output(ToneTickHandler& handler) override { handler_ = &handler; }
  void stop_tone_output() override { handler_ = nullptr; }
  bool tone_output_on() override { return handler_ != nullptr; }
  int os_major_version() override { return 6; }
  std::optional<std::string> environment(const char*) override { return std::nullopt; }
  void write_standard_output(std::string_view) override {}
  bool memory_available(std::size_t) override { return true; }

 private:
  Cycles now_ = 0;
  ToneTickHandler* handler_ = nullptr;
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
    benchmark::DoNotOptimize(tones.on_tone_tick());
    if (tones.waiting() == 0) {
      for (std::size_t i = 0; i < ToneQueue::kCapacity; ++i) tones.enqueue(event);
    }
  }
}

void BM_OnToneTick_Countdown(benchmark::State& state) {
  tick_fed(state, {1129, 7643, 1091});
}
void BM_OnToneTick_ShortNotes(benchmark::State& state) {
  tick_fed(state, {1129, 4, 4});
}
BENCHMARK(BM_OnToneTick_Countdown);
BENCHMARK(BM_OnToneTick_ShortNotes);

}  // namespace
}  // namespace psr
