// Fuzz target: the music notation interpreter on arbitrary tunes. Beyond what the
// sanitizers catch, it checks what must hold for every tune:
//  - it ends (a text that reads itself stops at the nesting bound), with error 5 or none;
//  - no text is left being read after it;
//  - every event is a note of the pitch table or a rest, 8 to 8734 ticks long, sounding
//    for at least 4 of them;
//  - the number of events stays within what the bytes can ask for.
// The input up to the first 0xFF byte is the tune; what follows is registered as text 0,
// so the tune can read it (and it can read itself) through "X".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "core/program_exit.hpp"
#include "music/music_player.hpp"
#include "music/pitch_table.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool in_pitch_table(std::uint16_t divisor) {
  for (unsigned octave = 0; octave <= psr::kHighestOctave; ++octave) {
    for (unsigned semitone = 0; semitone < 12; ++semitone) {
      if (psr::pitch_divisor(semitone, octave) == divisor) return true;
    }
  }
  return false;
}

// Takes every event at once and keeps nothing but a count.
class CheckingSink final : public psr::ToneSink {
 public:
  void enqueue(const psr::ToneEvent& event) override {
    check(event.divisor == psr::kSilentDivisor || in_pitch_table(event.divisor));
    const std::uint32_t duration_ticks = event.sound_ticks + event.silence_ticks;
    check(duration_ticks >= 8 && duration_ticks <= 8734);
    check(event.sound_ticks >= 4);
    ++events;
  }
  void wait_nearly_done() override {}

  std::size_t events = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find('\xFF'), input.size());
  const std::string_view tune = input.substr(0, split);
  const std::string_view text = split < input.size() ? input.substr(split + 1) : "";

  using psr::MusicReferences;
  using psr::ReferenceKind;
  psr::MusicState music;
  MusicReferences& refs = music.references;
  refs.register_text(psr::Text(text));                                           // 0
  refs.register_text("CDE");                                                     // 1
  refs.register_text("X" + MusicReferences::reference(ReferenceKind::Tune, 2));  // 2: itself
  refs.register_integer(8);                                                      // 3
  refs.register_integer(-1);                                                     // 4
  refs.register_integer(70000);                                                  // 5
  refs.register_real(2.5);                                                       // 6
  refs.register_real(std::numeric_limits<double>::quiet_NaN());                  // 7
  refs.register_real(1e300);                                                     // 8

  // Twice, so that the second reading starts from what the first one left.
  CheckingSink sink;
  for (int reading = 0; reading < 2; ++reading) {
    try {
      psr::play_tune(tune, music, sink);
    } catch (const psr::ProgramError& error) {
      check(error.code == psr::kErrorOutOfRange);
    }
    check(music.nesting_depth == 0);
    check(music.octave <= psr::kHighestOctave);
    check(music.note_length >= 1 && music.note_length <= 64);
    check(music.whole_ticks >= 548 && music.whole_ticks <= 4369);
  }
  // An event takes at least one byte of a text (the registered "CDE" gives three for its
  // six bytes of "X" and reference), and a text is read at most at every nesting level.
  check(sink.events <= 2 * (psr::kMaxNestingDepth + 1) * (size + 1));
  return 0;
}
