#pragma once
// SimulatedMachine: the Machine on virtual time, for tests. Time is counted in timer input
// cycles and only moves inside wait_until(), straight to the next thing that happens: a
// scripted key event, a tone tick, or the deadline. Key events are scripted at chosen
// instants; the display is read straight from the video memory; every divisor change of
// the tone output is recorded with its instant.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/machine.hpp"

namespace psr::test {

// Thrown when the program waits with nothing left that could ever wake it.
struct SimulationStalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ToneChange {
  Cycles at;              // instant of the tone tick that changed it
  std::uint16_t divisor;  // 0 when the output switched off
  friend bool operator==(const ToneChange&, const ToneChange&) = default;
};

class SimulatedMachine final : public Machine {
 public:
  // Virtual time limit: a program still running after this much is taken as hung.
  static constexpr Cycles kTimeLimit = 2 * 86400 * kCyclesPerSecond;

  SimulatedMachine() = default;
  // A look that the program never reached is a failed expectation.
  ~SimulatedMachine() override;
  SimulatedMachine(const SimulatedMachine&) = delete;
  SimulatedMachine& operator=(const SimulatedMachine&) = delete;

  // Script.
  void set_start_tick(std::uint32_t ticks_since_midnight, Cycles phase = 0) {
    start_since_midnight_ = ticks_since_midnight * kCyclesPerTimerTick + phase;
  }
  void press_at(Cycles at, KeyEvent event) { script_.emplace(at, event); }
  // Each character of `keys` as an ordinary key, `gap` apart from `at` on.
  void type_at(Cycles at, std::string_view keys, Cycles gap = kCyclesPerSecond / 10);
  // Runs `look` when virtual time reaches `at` inside a wait (before the keys of that
  // instant), so a test can see the display as the player would then.
  void look_at(Cycles at, std::function<void()> look) { looks_.emplace(at, std::move(look)); }
  void set_os_major_version(int version) { os_major_version_ = version; }
  void set_environment(std::string name, std::string value) { environment_[name] = value; }
  void set_memory_available(bool available) { memory_available_ = available; }

  // What happened.
  const std::vector<ToneChange>& tone_changes() const { return tone_changes_; }
  const std::string& standard_output() const { return standard_output_; }
  bool taken_over() const { return taken_over_; }
  int give_backs() const { return give_backs_; }
  std::size_t pending_key_events() const { return script_.size(); }
  // Row 1..25 of the display as its bytes.
  std::string row_text(int row) const;

  // Machine.
  void take_over() override { taken_over_ = true; }
  void give_back() override;
  Cycles now() override { return now_; }
  Cycles cycles_since_local_midnight() override { return start_since_midnight_ + now_; }
  VideoMemory& video() override { return video_; }
  const VideoMemory& video() const { return video_; }
  void present() override {}
  void set_keyboard_handler(KeyboardHandler* handler) override { keyboard_ = handler; }
  void wait_until(Cycles deadline) override;
  void start_tone_output(ToneTickHandler& handler) override;
  void stop_tone_output() override;
  bool tone_output_on() override { return tone_handler_ != nullptr; }
  int os_major_version() override { return os_major_version_; }
  std::optional<std::string> environment(const char* name) override;
  void write_standard_output(std::string_view text) override { standard_output_ += text; }
  bool memory_available(std::size_t) override { return memory_available_; }

 private:
  bool deliver_due_keys();
  void run_due_looks();
  // Whether the tick asked the program to look again.
  bool run_tone_tick();

  Cycles now_ = 0;
  Cycles start_since_midnight_ = 12 * 3600 * kCyclesPerSecond;
  std::multimap<Cycles, KeyEvent> script_;
  std::multimap<Cycles, std::function<void()>> looks_;
  KeyboardHandler* keyboard_ = nullptr;
  VideoMemory video_{};
  ToneTickHandler* tone_handler_ = nullptr;
  Cycles next_tone_tick_ = 0;
  std::uint16_t divisor_ = 0;
  std::vector<ToneChange> tone_changes_;
  int os_major_version_ = 6;
  std::map<std::string, std::string> environment_;
  std::string standard_output_;
  bool memory_available_ = true;
  bool taken_over_ = false;
  int give_backs_ = 0;
};

}  // namespace psr::test
