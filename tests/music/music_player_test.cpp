/*
 * Plays tune strings through play_tune into a sink that records the tone events, then compares
 * those events, the settings left in MusicState and the number of foreground waits. One test
 * chains whole tunes on a single state, since octave, note length and tempo carry over from one
 * tune to the next. The other runs short commands, each on a fresh state holding the same
 * registered references, and checks the error code along with what was queued and set before a
 * failure.
 */
#include "music/music_player.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "core/program_exit.hpp"

namespace psr {

// Stands outside the unnamed namespace so that argument-dependent lookup finds it when gtest
// prints a vector of events that did not match.
std::ostream& operator<<(std::ostream& out, const ToneEvent& event) {
  return out << "{" << event.divisor << ", " << event.sound_ticks << ", " << event.silence_ticks
             << "}";
}

namespace {

constexpr std::string_view kOpeningTune = "T240MFCfa>c.<a>l2C";
constexpr std::string_view kWinTune = "MF O3 L6 C C C L4 < G L6 > E E E C";
constexpr std::string_view kLoseTune =
    "MF O1 L4 G G L8 G L4 G L4 B- L8 A L4 A L6 G L4 G L6 F+ L4 G";

// Takes every event at once and counts the foreground waits.
class RecordingSink final : public ToneSink {
 public:
  void enqueue(const ToneEvent& event) override { events.push_back(event); }
  // Counts instead of blocking, so a tune runs to its end at once and a test can tell whether it
  // asked to wait.
  void wait_nearly_done() override { ++waits; }

  std::vector<ToneEvent> events;
  int waits = 0;
};

// The settings a tune leaves; defaults are the start values.
struct Settings {
  std::uint16_t octave = 4;
  std::uint16_t note_length = 4;
  // Tempo is visible only here, as the ticks of a whole note: 1165 at the start, 582 after T240.
  // Note lengths are divided out of it, so a quarter at the start is 1165 / 4 = 291 ticks.
  std::uint16_t whole_ticks = 1165;
  Articulation articulation = Articulation::Normal;
  bool foreground = true;
  friend bool operator==(const Settings&, const Settings&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Settings& s) {
    return out << "O" << s.octave << " L" << s.note_length << " whole " << s.whole_ticks
               << " articulation " << static_cast<int>(s.articulation)
               << (s.foreground ? " foreground" : " background");
  }
};

// Takes just the five settings that tunes are compared by; the references and the nesting depth
// stay out of the comparison.
Settings settings_of(const MusicState& music) {
  return {music.octave, music.note_length, music.whole_ticks, music.articulation, music.foreground};
}

// A text with its control and non-ASCII bytes shown, to name a table row.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where char is signed, a byte such as 0x80 would be negative: it would widen to a negative
    // int and print as more than two hex digits, which the small buffer would cut off.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// Error code raised by play_tune, 0 when none.
std::int16_t play(std::string_view tune, MusicState& music, ToneSink& sink) {
  // Only ProgramError becomes a return value; another exception goes on to gtest and fails the
  // test. The sink and the music belong to the caller, so what a tune did before it failed can
  // still be checked.
  try {
    play_tune(tune, music, sink);
  } catch (const ProgramError& error) {
    return error.code;
  }
  return 0;
}

TEST(PlayTune, GameTunesQueueTheirEventsAndCarryTheirSettingsOn) {
  // T240 gives a whole note of 582 ticks and a quarter of 145. The silence is an eighth of the
  // note rounded down, 18, and the other 127 ticks sound. The dotted c lasts 145 + 72 = 217, split
  // into 190 and 27; the closing half note lasts 291, split into 255 and 36.
  const ToneEvent opening_at_start[] = {{1129, 127, 18}, {847, 127, 18}, {677, 127, 18},
                                        {564, 190, 27},  {677, 127, 18}, {564, 255, 36}};
  // The win tune sets its own octave and lengths but no tempo, so these ticks hold only once the
  // opening tune has set T240: a sixth is 582 / 6 = 97, split into 85 and 12.
  const ToneEvent win[] = {{2259, 85, 12}, {2259, 85, 12}, {2259, 85, 12}, {3013, 127, 18},
                           {1807, 85, 12}, {1807, 85, 12}, {1807, 85, 12}, {2259, 85, 12}};
  const ToneEvent lose[] = {{6026, 127, 18}, {6026, 127, 18}, {6026, 63, 9},   {6026, 127, 18},
                            {5110, 127, 18}, {5423, 63, 9},   {5423, 127, 18}, {6026, 85, 12},
                            {6026, 127, 18}, {6380, 85, 12},  {6026, 127, 18}};
  // The opening tune sets no octave and sets its length only near the end, so a replay begins with
  // what the last one left: octave 5 and L2. All but the dotted note therefore last 291 ticks, and
  // the first C has divisor 564 instead of 1129.
  const ToneEvent opening_after_opening[] = {{564, 255, 36}, {423, 255, 36}, {338, 255, 36},
                                             {282, 382, 54}, {338, 255, 36}, {282, 255, 36}};
  // Starting in octave 6, the > before the dotted c has nowhere higher to go, so that c repeats
  // the first note's 282. The < then really goes down, to the A of octave 5 at 338, and the tune
  // ends in octave 6 again.
  const ToneEvent opening_after_tie[] = {{282, 255, 36}, {211, 255, 36}, {169, 255, 36},
                                         {282, 382, 54}, {338, 255, 36}, {282, 255, 36}};
  // After the win tune the state is octave 3 and L6, so the plain notes last 97 ticks and the
  // dotted one 97 + 48 = 145, split into 127 and 18.
  const ToneEvent opening_after_win[] = {{2259, 85, 12},  {1694, 85, 12}, {1355, 85, 12},
                                         {1129, 127, 18}, {1355, 85, 12}, {1129, 255, 36}};
  const ToneEvent opening_after_loss[] = {{9039, 127, 18}, {6779, 127, 18}, {5423, 127, 18},
                                          {4519, 190, 27}, {5423, 127, 18}, {4519, 255, 36}};
  struct Case {
    const char* name;
    // Tunes played on the same state beforehand; their events go to a separate sink and are not
    // compared.
    std::vector<std::string_view> played_before;
    std::string_view tune;
    std::vector<ToneEvent> events;
    std::uint16_t octave_after;
    std::uint16_t note_length_after;
  };
  const Case cases[] = {
      {"opening at start",
       {},
       kOpeningTune,
       {std::begin(opening_at_start), std::end(opening_at_start)},
       5,
       2},
      {"win", {kOpeningTune}, kWinTune, {std::begin(win), std::end(win)}, 3, 6},
      {"lose", {kOpeningTune}, kLoseTune, {std::begin(lose), std::end(lose)}, 1, 4},
      {"win again",
       {kOpeningTune, kLoseTune, kWinTune},
       kWinTune,
       {std::begin(win), std::end(win)},
       3,
       6},
      {"tie on the first turn",
       {kOpeningTune},
       kOpeningTune,
       {std::begin(opening_after_opening), std::end(opening_after_opening)},
       6,
       2},
      {"tie after a tie",
       {kOpeningTune, kOpeningTune},
       kOpeningTune,
       {std::begin(opening_after_tie), std::end(opening_after_tie)},
       6,
       2},
      {"tie after a win",
       {kOpeningTune, kWinTune},
       kOpeningTune,
       {std::begin(opening_after_win), std::end(opening_after_win)},
       4,
       2},
      {"tie after a loss",
       {kOpeningTune, kLoseTune},
       kOpeningTune,
       {std::begin(opening_after_loss), std::end(opening_after_loss)},
       2,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MusicState music;
    RecordingSink before;
    for (const std::string_view tune : c.played_before) play_tune(tune, music, before);
    RecordingSink sink;
    play_tune(c.tune, music, sink);
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(sink.waits, 1);
    // The expected tempo is the same in each row because the opening tune is played in all of
    // them, either before or as the tune under test, and no other tune here changes it.
    EXPECT_EQ(settings_of(music), (Settings{.octave = c.octave_after,
                                            .note_length = c.note_length_after,
                                            .whole_ticks = 582}));
  }
}

// Entries registered, in this order, for the rows that use references.
enum ReferenceId : std::uint32_t {
  // The values must equal the ids handed out at registration, which count up from 0, so a new
  // entry needs its place both here and in music_with_references.
  kTextCD,
  kInteger8,
  kReal2Point5,
  kReal239Point5,
  kInteger70000,
  kTextSelf,
  kTextNested,
  kRealNaN,
};

MusicState music_with_references() {
  MusicState music;
  MusicReferences& refs = music.references;
  EXPECT_EQ(refs.register_text("CD"), kTextCD);
  EXPECT_EQ(refs.register_integer(8), kInteger8);
  EXPECT_EQ(refs.register_real(2.5), kReal2Point5);
  EXPECT_EQ(refs.register_real(239.5), kReal239Point5);
  EXPECT_EQ(refs.register_integer(70000), kInteger70000);
  // This text holds a reference to itself, built from the id it is about to get. That works only
  // while the ids come out in the expected order, which the comparison confirms.
  EXPECT_EQ(refs.register_text("C X" + MusicReferences::reference(ReferenceKind::Tune, kTextSelf)),
            kTextSelf);
  EXPECT_EQ(
      refs.register_text("X" + MusicReferences::reference(ReferenceKind::Tune, kTextCD) + "G"),
      kTextNested);
  EXPECT_EQ(refs.register_real(std::numeric_limits<double>::quiet_NaN()), kRealNaN);
  return music;
}

std::string text_ref(std::uint32_t id) {
  return MusicReferences::reference(ReferenceKind::Tune, id);
}
std::string integer_ref(std::uint32_t id) {
  return MusicReferences::reference(ReferenceKind::Integer, id);
}
std::string real_ref(std::uint32_t id) {
  return MusicReferences::reference(ReferenceKind::Real, id);
}

TEST(PlayTune, EachCommandQueuesOrRefusesAsWritten) {
  // At the start values a note lasts 1165 / 4 = 291 ticks: 255 sounding, 36 silent; C of
  // octave 4 is divisor 1129.
  const ToneEvent c4{1129, 255, 36};
  // A rest is queued as an event like a note, with divisor 36 in place of a pitch and the same
  // split into two parts. P8. lasts 145 + 72 = 217 ticks and so gives 190 and 27.
  const ToneEvent rest{36, 255, 36};
  constexpr std::int16_t kBad = kErrorOutOfRange;
  struct Case {
    std::string tune;
    std::int16_t error;
    std::vector<ToneEvent> events;
    // Compared for failing tunes too: {} means that the start values must still stand.
    Settings after;
  };
  // Each dot adds half of the previous addition, rounded down: C.. lasts 291 + 145 + 72 = 508
  // ticks, of which 63 are silent. With fourteen dots on 4369 ticks the last two add nothing and
  // the note stops at 8734. Staccato halves a note, 146 and 145; legato leaves no silence. N
  // counts semitones from 1 at the C of octave 0, so N49 is 48 semitones up, the C of octave 4.
  const std::vector<Case> cases = {
      // Separators and blanks.
      {"", 0, {}, {}},
      {" ,;\t\n;,", 0, {}, {}},
      {"\r", kBad, {}, {}},
      {"1", kBad, {}, {}},
      {"!", kBad, {}, {}},
      {"C\rC", kBad, {c4}, {}},
      // Lower case acts as upper case, after "M" too.
      {"l8c", 0, {{1129, 127, 18}}, {.note_length = 8}},
      {"mbo2", 0, {}, {.octave = 2, .foreground = false}},
      // Octaves.
      {"O0<C", 0, {{18078, 255, 36}}, {.octave = 0}},
      {"O6>C", 0, {{282, 255, 36}}, {.octave = 6}},
      {"O6 B", 0, {{150, 255, 36}}, {.octave = 6}},
      {"O7", kBad, {}, {}},
      {"O", kBad, {}, {}},
      // Sharps and flats: the ten accepted forms, then the four refused ones.
      {"C#D#F#G#A#D-E-G-A-B-",
       0,
       {{1063, 255, 36},
        {951, 255, 36},
        {797, 255, 36},
        {713, 255, 36},
        {638, 255, 36},
        {1063, 255, 36},
        {951, 255, 36},
        {797, 255, 36},
        {713, 255, 36},
        {638, 255, 36}},
       {}},
      {"C+", 0, {{1063, 255, 36}}, {}},
      {"E#", kBad, {}, {}},
      {"B+", kBad, {}, {}},
      {"C-", kBad, {}, {}},
      {"F-", kBad, {}, {}},
      // Blanks before a sharp, a length and between dots: a dotted eighth C sharp.
      {"C # 8 .", 0, {{1063, 190, 27}}, {}},
      // Lengths and dots.
      {"C8", 0, {{1129, 127, 18}}, {}},
      {"C64", 0, {{1129, 16, 2}}, {}},
      {"C0", kBad, {}, {}},
      {"C65", kBad, {}, {}},
      {"C..", 0, {{1129, 445, 63}}, {}},
      {"L64", 0, {}, {.note_length = 64}},
      {"L0", kBad, {}, {}},
      {"L65", kBad, {}, {}},
      {"L", kBad, {}, {}},
      // Numbers past 65535: no number, and the digits after the one that passed are commands.
      {"C65536", 0, {c4}, {}},
      {"C655360", kBad, {c4}, {}},
      {"L65536", kBad, {}, {}},
      // Tempo, and the shortest and longest notes.
      {"T255", 0, {}, {.whole_ticks = 548}},
      {"T31", kBad, {}, {}},
      {"T256", kBad, {}, {}},
      {"T", kBad, {}, {}},
      {"T255L64C", 0, {{1129, 7, 1}}, {.note_length = 64, .whole_ticks = 548}},
      {"T255L64MSC",
       0,
       {{1129, 4, 4}},
       {.note_length = 64, .whole_ticks = 548, .articulation = Articulation::Staccato}},
      {"T255L64MLC",
       0,
       {{1129, 8, 0}},
       {.note_length = 64, .whole_ticks = 548, .articulation = Articulation::Legato}},
      {"T32L1C", 0, {{1129, 3823, 546}}, {.note_length = 1, .whole_ticks = 4369}},
      {"T32L1C..............", 0, {{1129, 7643, 1091}}, {.note_length = 1, .whole_ticks = 4369}},
      // Articulation and mode.
      {"MSC", 0, {{1129, 146, 145}}, {.articulation = Articulation::Staccato}},
      {"MLCMN", 0, {{1129, 291, 0}}, {}},
      {"MB", 0, {}, {.foreground = false}},
      {"MBMF", 0, {}, {}},
      {"M", kBad, {}, {}},
      {"M F", kBad, {}, {}},
      {"MX", kBad, {}, {}},
      // Rests and notes by number.
      {"P", 0, {rest}, {}},
      {"P8.", 0, {{36, 190, 27}}, {}},
      {"P0", kBad, {}, {}},
      {"N0", 0, {rest}, {}},
      {"N1 N12 N13 N84",
       0,
       {{18078, 255, 36}, {9642, 255, 36}, {9039, 255, 36}, {150, 255, 36}},
       {}},
      {"N49.", 0, {{1129, 382, 54}}, {}},
      {"N12 3", kBad, {{9642, 255, 36}}, {}},
      {"N85", kBad, {}, {}},
      {"N", kBad, {}, {}},
      // A failing command changes nothing; what came before it stays.
      {"O2L8CO7", kBad, {{4519, 127, 18}}, {.octave = 2, .note_length = 8}},
      {"MST33T300", kBad, {}, {.whole_ticks = 4237, .articulation = Articulation::Staccato}},
      // Texts by reference, nested, and a text that reads itself until the bound.
      {"X" + text_ref(kTextCD) + "E", 0, {{1129, 255, 36}, {1004, 255, 36}, {903, 255, 36}}, {}},
      {"X \t" + text_ref(kTextCD), 0, {{1129, 255, 36}, {1004, 255, 36}}, {}},
      {"X" + text_ref(kTextNested) + "A",
       0,
       {{1129, 255, 36}, {1004, 255, 36}, {753, 255, 36}, {677, 255, 36}},
       {}},
      {"X" + text_ref(kTextSelf), kBad, std::vector<ToneEvent>(kMaxNestingDepth, c4), {}},
      {"X" + integer_ref(kInteger8), kBad, {}, {}},
      {"X" + text_ref(kInteger8), kBad, {}, {}},
      {"X" + text_ref(999), kBad, {}, {}},
      {"X" + text_ref(kTextCD).substr(0, 4), kBad, {}, {}},
      // Values by reference: rounded half to even, out of range or of the wrong kind is no
      // number, and the reference is consumed even when cut short.
      {"L=" + integer_ref(kInteger8), 0, {}, {.note_length = 8}},
      {"L = " + real_ref(kReal2Point5), 0, {}, {.note_length = 2}},
      {"T=" + real_ref(kReal239Point5), 0, {}, {.whole_ticks = 582}},
      {"L=" + integer_ref(kInteger70000), kBad, {}, {}},
      {"L=" + real_ref(kRealNaN), kBad, {}, {}},
      {"O=" + real_ref(kInteger8), kBad, {}, {}},
      {"L=" + text_ref(kTextCD), kBad, {}, {}},
      {"C=" + integer_ref(kInteger70000) + "D", 0, {c4, {1004, 255, 36}}, {}},
      {"C=" + integer_ref(kInteger8).substr(0, 3), 0, {c4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.tune));
    MusicState music = music_with_references();
    // Also shows that a text played through X does not wait on its own: the rows with nested texts
    // still expect a single wait for the whole tune.
    RecordingSink sink;
    EXPECT_EQ(play(c.tune, music, sink), c.error);
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(settings_of(music), c.after);
    // The depth must be back at 0 after an error as well, as in the row whose text reads itself up
    // to the bound; a depth left over would use up levels of the next tune.
    EXPECT_EQ(music.nesting_depth, 0);
    // Only a tune that ends well waits, and only in foreground mode.
    EXPECT_EQ(sink.waits, c.error == 0 && c.after.foreground ? 1 : 0);
  }
}

}  // namespace
}  // namespace psr
