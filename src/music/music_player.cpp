#include "music/music_player.hpp"

#include <array>
#include <optional>

#include "core/program_exit.hpp"
#include "music/pitch_table.hpp"

namespace psr {
namespace {

constexpr std::uint16_t kLongestNoteLength = 64;
constexpr std::uint16_t kHighestNoteNumber = 84;
constexpr std::uint16_t kSlowestTempo = 32;
constexpr std::uint16_t kFastestTempo = 255;
constexpr int kEndOfText = -1;

// Semitones of the note letters A to G.
constexpr std::array<unsigned, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};
constexpr unsigned kSemitoneC = 0;
constexpr unsigned kSemitoneE = 4;
constexpr unsigned kSemitoneF = 5;
constexpr unsigned kSemitoneB = 11;

bool is_blank(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}
bool is_digit(int byte) {
  return byte >= '0' && byte <= '9';
}
int to_upper(int byte) {
  return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte;
}

[[noreturn]] void bad_tune() {
  raise_error(kErrorOutOfRange, FailingCall::PlayTune);
}

// One reading of a tune. Every command tests its values before it stores any, so a
// command that fails leaves the settings as they were.
class TuneReader {
 public:
  TuneReader(MusicState& music, ToneSink& tones) : music_(music), tones_(tones) {}

  void read(std::string_view tune) {
    rest_ = tune;
    for (;;) {
      skip_blanks();
      if (rest_.empty()) {
        if (music_.nesting_depth == 0) break;
        --music_.nesting_depth;
        rest_ = outer_[music_.nesting_depth];
        continue;
      }
      command(to_upper(take()));
    }
    if (music_.foreground) tones_.wait_nearly_done();
  }

 private:
  void command(int byte) {
    switch (byte) {
      case ',':
      case ';':
        break;
      case '<':
        if (music_.octave > 0) --music_.octave;
        break;
      case '>':
        if (music_.octave < kHighestOctave) ++music_.octave;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G':
        note(kLetterSemitones[static_cast<std::size_t>(byte - 'A')]);
        break;
      case 'L': {
        const auto length = read_number();
        if (!length || *length == 0 || *length > kLongestNoteLength) bad_tune();
        music_.note_length = *length;
        break;
      }
      case 'M':
        setting();
        break;
      case 'N':
        note_by_number();
        break;
      case 'O': {
        const auto octave = read_number();
        if (!octave || *octave > kHighestOctave) bad_tune();
        music_.octave = *octave;
        break;
      }
      case 'P':
        queue(kSilentDivisor, read_duration());
        break;
      case 'T': {
        const auto tempo = read_number();
        if (!tempo || *tempo < kSlowestTempo || *tempo > kFastestTempo) bad_tune();
        music_.whole_ticks = static_cast<std::uint16_t>(kWholeNoteTicksAtOneBeat / *tempo);
        break;
      }
      case 'X':
        read_referenced_text();
        break;
      default:
        bad_tune();
    }
  }

  void note(unsigned semitone) {
    // A sharp or flat never leaves the octave: no E or B sharp, no C or F flat.
    skip_blanks();
    const int accidental = peek();
    if (accidental == '#' || accidental == '+') {
      if (semitone == kSemitoneE || semitone == kSemitoneB) bad_tune();
      take();
      ++semitone;
    } else if (accidental == '-') {
      if (semitone == kSemitoneC || semitone == kSemitoneF) bad_tune();
      take();
      --semitone;
    }
    const std::uint16_t divisor = pitch_divisor(semitone, music_.octave);
    queue(divisor, read_duration());
  }

  void note_by_number() {
    const auto number = read_number();
    if (!number || *number > kHighestNoteNumber) bad_tune();
    // No length can follow the number, only dots.
    const std::uint32_t duration_ticks = read_dots(music_.whole_ticks / music_.note_length);
    if (*number == 0) {
      queue(kSilentDivisor, duration_ticks);
      return;
    }
    const unsigned index = *number - 1U;
    queue(pitch_divisor(index % 12, index / 12), duration_ticks);
  }

  void setting() {
    // The letter follows at once: no blank may stand between.
    if (rest_.empty()) bad_tune();
    switch (to_upper(take())) {
      case 'F':
        music_.foreground = true;
        break;
      case 'B':
        music_.foreground = false;
        break;
      case 'N':
        music_.articulation = Articulation::Normal;
        break;
      case 'L':
        music_.articulation = Articulation::Legato;
        break;
      case 'S':
        music_.articulation = Articulation::Staccato;
        break;
      default:
        bad_tune();
    }
  }

  void read_referenced_text() {
    skip_blanks();
    if (rest_.size() < MusicReferences::kReferenceBytes) bad_tune();
    const auto text = music_.references.text_at(rest_.substr(0, MusicReferences::kReferenceBytes));
    if (!text || music_.nesting_depth == kMaxNestingDepth) bad_tune();
    outer_[music_.nesting_depth] = rest_.substr(MusicReferences::kReferenceBytes);
    ++music_.nesting_depth;
    rest_ = *text;
  }

  // The duration of a note or rest: a whole note divided by the length that follows, or
  // by the current note length when none does; then its dots.
  std::uint32_t read_duration() {
    std::uint32_t base_ticks = music_.whole_ticks / music_.note_length;
    if (const auto length = read_number()) {
      if (*length == 0 || *length > kLongestNoteLength) bad_tune();
      base_ticks = music_.whole_ticks / *length;
    }
    return read_dots(base_ticks);
  }

  // Each dot adds half of what the one before it added.
  std::uint32_t read_dots(std::uint32_t base_ticks) {
    std::uint32_t duration_ticks = base_ticks;
    std::uint32_t addition_ticks = base_ticks;
    for (;;) {
      skip_blanks();
      if (peek() != '.') return duration_ticks;
      take();
      addition_ticks /= 2;
      duration_ticks += addition_ticks;
    }
  }

  // Digits worth at most 65535, or "=" and a value reference. A run of digits that
  // passes 65535 gives no number; the digits after the one that passed stay unread.
  std::optional<std::uint16_t> read_number() {
    skip_blanks();
    if (peek() == '=') {
      take();
      skip_blanks();
      // The reference is consumed whatever it names, even when it is cut short: its bytes
      // are data and are never read as commands.
      const std::string_view reference = rest_.substr(0, MusicReferences::kReferenceBytes);
      rest_.remove_prefix(reference.size());
      return music_.references.number_at(reference);
    }
    if (!is_digit(peek())) return std::nullopt;
    std::uint32_t value = 0;
    while (is_digit(peek())) {
      value = value * 10 + static_cast<std::uint32_t>(take() - '0');
      if (value > kLargestNumber) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
  }

  void queue(std::uint16_t divisor, std::uint32_t duration_ticks) {
    std::uint32_t silence_ticks = 0;
    switch (music_.articulation) {
      case Articulation::Normal:
        silence_ticks = duration_ticks >> 3;
        break;
      case Articulation::Staccato:
        silence_ticks = duration_ticks >> 1;
        break;
      case Articulation::Legato:
        break;
    }
    tones_.enqueue(ToneEvent{divisor, duration_ticks - silence_ticks,
                             static_cast<std::uint16_t>(silence_ticks)});
  }

  int peek() const { return rest_.empty() ? kEndOfText : static_cast<unsigned char>(rest_[0]); }
  int take() {
    const int byte = peek();
    rest_.remove_prefix(1);
    return byte;
  }
  void skip_blanks() {
    while (is_blank(peek())) rest_.remove_prefix(1);
  }

  MusicState& music_;
  ToneSink& tones_;
  std::string_view rest_;  // what is left of the text being read
  // What is left of each text around it, outermost first.
  std::array<std::string_view, kMaxNestingDepth> outer_{};
};

}  // namespace

void play_tune(std::string_view tune, MusicState& music, ToneSink& tones) {
  music.nesting_depth = 0;
  TuneReader reader(music, tones);
  try {
    reader.read(tune);
  } catch (...) {
    // Texts being read are abandoned with the tune.
    music.nesting_depth = 0;
    throw;
  }
}

}  // namespace psr
