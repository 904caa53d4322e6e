// The built game through real audio servers of the test's own, PulseAudio and PipeWire
// (through its PulseAudio server), as a desktop runs them, its sound read back from the null
// sink's monitor: the opening tune at its pitches and spacing and soon after its key, and a
// server that hangs or crashes, which may cost the sound while it lasts but never the
// game's timing, and must leave nothing behind in the game.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/audio_server.hpp"
#include "e2e/heard_notes.hpp"
#include "e2e/monitor_recording.hpp"
#include "e2e/pty_session.hpp"

namespace psr::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A tune stored while the output is off waits for the next timer tick, up to 57 ms; beyond
// that the output may take about one period of the server, and a busy two-core machine may
// hold back the game's key and the server's threads by some tens of milliseconds.
constexpr auto kFirstSoundBound = 57ms + 100ms;
// How long a stopped server is held: past the game's stall bound of 2 s.
constexpr auto kStallHeld = 2500ms;
// Whatever the game started for a tune has settled this long after the menu is back.
constexpr auto kSettle = 300ms;

// The tune a result screen plays: a tie's is the opening tune.
enum class Tune { Opening, Win, Lose };

struct Verdict {
  std::string_view text;
  Tune tune;
};
constexpr Verdict kVerdicts[] = {
    {"You WON", Tune::Win}, {"try again", Tune::Lose}, {"No Winner", Tune::Opening}};

// How long a result screen stays before the menu comes back, by the game's own clock: its
// tune, then its pause. A tie replays the opening tune, whose first notes keep the note
// length that the tune before it left.
Clock::duration screen_time(Tune tune, Tune before) {
  switch (tune) {
    case Tune::Win:
      return 2380ms;
    case Tune::Lose:
      return 4250ms;
    case Tune::Opening:
      break;
  }
  return before == Tune::Win ? 2340ms : before == Tune::Lose ? 2770ms : 4160ms;
}

// What a busy machine adds to that at most; a game that waited for a hung server past its
// stall bound would add more than 2 s.
constexpr auto kScreenSlack = 600ms;

struct Resources {
  int threads = 0;
  int descriptors = 0;
};

int entries_in(const std::string& directory) {
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(listing)) count += entry->d_name[0] != '.' ? 1 : 0;
  closedir(listing);
  return count;
}

Resources resources_of(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  return {entries_in(proc + "/task"), entries_in(proc + "/fd")};
}

const Verdict* verdict_shown(const PtySession& game) {
  for (int row = 1; row <= 25; ++row) {
    const std::string line = game.text(row);
    for (const Verdict& verdict : kVerdicts) {
      if (line.find(verdict.text) != std::string::npos) return &verdict;
    }
  }
  return nullptr;
}

// The notes heard from `from` to `to` (the end of the recording when nothing).
std::vector<HeardNote> notes_between(const MonitorRecording& recording, Clock::time_point from,
                                     std::optional<Clock::time_point> to = std::nullopt) {
  const std::vector<float> samples = recording.samples();
  const std::size_t begin = std::min(recording.index_at(from), samples.size());
  const std::size_t end = to ? std::min(recording.index_at(*to), samples.size()) : samples.size();
  return hear(std::vector<float>(samples.begin() + static_cast<long>(begin),
                                 samples.begin() + static_cast<long>(std::max(begin, end))));
}

// Sound comes at the monitor within the bound after `key`.
void expect_heard_soon(const MonitorRecording& recording, Clock::time_point key) {
  const std::optional<Clock::time_point> sound = recording.first_sound_after(key);
  ASSERT_TRUE(sound) << "nothing heard after the key";
  EXPECT_LT(*sound - key, kFirstSoundBound)
      << std::chrono::duration_cast<std::chrono::milliseconds>(*sound - key).count()
      << " ms from the key to the first sound";
}

struct Turn {
  Clock::time_point key;
  const Verdict* verdict = nullptr;
  bool menu_back = false;
  Clock::duration result_to_menu{};
  Clock::duration screen_time{};  // what result_to_menu is by the game's clock
};

class GameThroughAudioServer : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    if (const auto missing = AudioServer::missing_program(GetParam())) {
      GTEST_SKIP() << "the " << name_of(GetParam()) << " tests need " << *missing
                   << ", which is not installed (scripts/setup.sh --tests installs it)";
    }
    server_.emplace(GetParam());
    ASSERT_TRUE(server_->started()) << server_->error();
  }

  SessionOptions game_options() const {
    SessionOptions options;
    options.environment = server_->game_environment();
    return options;
  }

  // From the title: Y, the opening tune and a key, to the menu; the instant of the Y.
  static Clock::time_point to_the_menu(PtySession& game) {
    // A player takes a moment to answer.
    game.read_for(500ms);
    const Clock::time_point pressed = Clock::now();
    game.send("y");
    EXPECT_TRUE(game.wait_for_text(11, 1, "       ... Press a Key to Play", 15s));
    game.read_for(300ms);  // the last note's fade
    game.send(" ");
    EXPECT_TRUE(game.wait_for_text(13, 30, "(P/S/R)"));
    return pressed;
  }

  // One turn from the menu back to it; `during_tune` runs once the result is shown, beside
  // the reading of the screen.
  Turn play_turn(PtySession& game, char key, const std::function<void()>& during_tune = {}) {
    Turn turn;
    game.read_for(300ms);
    turn.key = Clock::now();
    game.send(std::string(1, key));
    if (!game.wait_until([&] { return (turn.verdict = verdict_shown(game)) != nullptr; })) {
      return turn;
    }
    const Clock::time_point shown = Clock::now();
    turn.screen_time = screen_time(turn.verdict->tune, last_tune_);
    last_tune_ = turn.verdict->tune;
    // On a thread of its own, so that the time it takes (a server's processes reaped) is
    // not taken for the game's: the screen is read on meanwhile.
    std::thread beside;
    if (during_tune) beside = std::thread(during_tune);
    turn.menu_back = game.wait_for_text(13, 30, "(P/S/R)");
    turn.result_to_menu = Clock::now() - shown;
    if (beside.joinable()) beside.join();
    return turn;
  }

  static void quit(PtySession& game) {
    game.send("q");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe_status(*status);
  }

  std::optional<AudioServer> server_;
  Tune last_tune_ = Tune::Opening;  // the game plays it before the first turn
};

TEST_P(GameThroughAudioServer, TheOpeningTuneIsHeardAtItsPitchesAndSpacingSoonAfterItsKey) {
  PtySession game(game_options());
  ASSERT_TRUE(game.wait_for_text(5, 8, "Would You Like"));
  const MonitorRecording recording(*server_);
  ASSERT_TRUE(recording.started());
  const Clock::time_point pressed = to_the_menu(game);
  const Turn turn = play_turn(game, 'p');
  ASSERT_TRUE(turn.menu_back);

  const std::vector<HeardNote> notes = notes_between(recording, pressed, turn.key);
  const auto& want = kOpeningTuneNotes;
  // The recording's times come from when its pieces arrived: a recorder that fell behind on
  // a loaded machine maps the turn's key late, and the turn's own tune may then follow the
  // opening's. The opening's notes come first whatever follows, and a note cut in two by a
  // drop-out still shows among them.
  ASSERT_GE(notes.size(), std::size(want));
  for (std::size_t n = 0; n < std::size(want); ++n) {
    SCOPED_TRACE(testing::Message() << "note " << n + 1);
    EXPECT_NEAR(notes[n].frequency_hz, 1'193'180 / want[n].divisor,
                1'193'180 / want[n].divisor * 6e-4);
    // PulseAudio restarts the stream, which stopped where it ran empty, by rewinding its
    // sink, and the tune's first samples then fall into what it had rendered already, up to
    // its lead of 10 ms (6 ticks): the monitor's recording, already handed on, may miss them,
    // though the sink plays them. There the first note is known by its end.
    const double missed = n == 0 && GetParam() == ServerKind::PulseAudio ? 6.0 : 0.0;
    // The 1 ms windows and the edges' soft ramps blur a length by a tick or two.
    EXPECT_NEAR(notes[n].sound_ticks, want[n].sound_ticks - missed / 2, 2.5 + missed / 2);
    if (want[n].period_ticks > 0) {
      EXPECT_NEAR(notes[n].period_ticks - notes[n].sound_ticks,
                  want[n].period_ticks - want[n].sound_ticks, 2.5);
      EXPECT_NEAR(notes[n].period_ticks, want[n].period_ticks - missed / 2, 1.0 + missed / 2);
    }
  }
  // The first tune and a turn's tune alike.
  for (const Clock::time_point key : {pressed, turn.key}) expect_heard_soon(recording, key);
  quit(game);
}

// The stream is corked half a minute after a tune: the tune after a longer quiet spell is
// heard all the same, and soon after its key.
TEST_P(GameThroughAudioServer, ATuneAfterALongQuietSpellIsHeard) {
  PtySession game(game_options());
  ASSERT_TRUE(game.wait_for_text(5, 8, "Would You Like"));
  const MonitorRecording recording(*server_);
  ASSERT_TRUE(recording.started());
  to_the_menu(game);
  game.read_for(31s);
  EXPECT_EQ(server_->corked_streams(), 1) << "the game's stream after the quiet spell";
  const Turn turn = play_turn(game, 's');
  ASSERT_TRUE(turn.menu_back);
  EXPECT_GE(notes_between(recording, turn.key).size(), 3U)
      << "the tune after the quiet spell was not heard";
  expect_heard_soon(recording, turn.key);
  quit(game);
}

TEST_P(GameThroughAudioServer, AServerThatStopsAnsweringCostsNoTimeAndLeavesNothingBehind) {
  PtySession game(game_options());
  ASSERT_TRUE(game.wait_for_text(5, 8, "Would You Like"));
  const MonitorRecording recording(*server_);
  ASSERT_TRUE(recording.started());
  to_the_menu(game);
  game.read_for(kSettle);
  const Resources before = resources_of(game.pid());
  const std::optional<int> streams_before = server_->playback_streams();

  // Stopped with the menu on screen; a tune is stored while it does not answer and, past
  // the stall bound, another.
  server_->stop_answering();
  const Clock::time_point stopped = Clock::now();
  for (const char key : {'p', 'r'}) {
    SCOPED_TRACE(testing::Message() << "turn " << key << " while the server does not answer");
    const Turn stalled = play_turn(game, key);
    // The menu comes back while the server still does not answer, as soon as without it.
    ASSERT_TRUE(stalled.menu_back) << "the game waits for a server that does not answer";
    EXPECT_LT(stalled.result_to_menu, stalled.screen_time + kScreenSlack) << stalled.verdict->text;
    game.read_for(std::chrono::duration_cast<Timeout>(
        std::max<Clock::duration>(stopped + kStallHeld - Clock::now(), 0ms)));
  }
  server_->answer_again();

  const Turn next = play_turn(game, 's');
  ASSERT_TRUE(next.menu_back);
  EXPECT_GE(notes_between(recording, next.key).size(), 3U)
      << "the tune after the server answered again was not heard";
  game.read_for(kSettle);
  const Resources after = resources_of(game.pid());
  EXPECT_EQ(after.threads, before.threads) << "threads";
  EXPECT_EQ(after.descriptors, before.descriptors) << "descriptors";
  EXPECT_EQ(server_->playback_streams(), streams_before) << "the game's streams on the server";
  quit(game);
}

TEST_P(GameThroughAudioServer, AServerThatCrashesAndComesBackCostsNoTimeAndLeavesNothingBehind) {
  PtySession game(game_options());
  ASSERT_TRUE(game.wait_for_text(5, 8, "Would You Like"));
  std::optional<MonitorRecording> recording(std::in_place, *server_);
  ASSERT_TRUE(recording->started());
  to_the_menu(game);
  game.read_for(kSettle);
  const Resources before = resources_of(game.pid());
  const std::optional<int> streams_before = server_->playback_streams();

  // Killed while the tune plays.
  const Turn crashed = play_turn(game, 'p', [&] {
    std::this_thread::sleep_for(200ms);
    recording.reset();
    server_->kill_processes();
  });
  ASSERT_TRUE(crashed.menu_back) << "the game hangs after its server went away";
  EXPECT_LT(crashed.result_to_menu, crashed.screen_time + kScreenSlack) << crashed.verdict->text;
  ASSERT_TRUE(server_->restart()) << server_->error();
  recording.emplace(*server_);
  ASSERT_TRUE(recording->started());

  // At once: the game may be backing off, or its connection may have been begun while the
  // server was still coming up and go unanswered; the tune has it made again.
  const Turn next = play_turn(game, 's');
  ASSERT_TRUE(next.menu_back);
  EXPECT_GE(notes_between(*recording, next.key).size(), 3U)
      << "the tune after the server came back was not heard";
  game.read_for(kSettle);
  const Resources after = resources_of(game.pid());
  EXPECT_EQ(after.threads, before.threads) << "threads";
  EXPECT_EQ(after.descriptors, before.descriptors) << "descriptors";
  EXPECT_EQ(server_->playback_streams(), streams_before) << "the game's streams on the server";
  quit(game);
}

INSTANTIATE_TEST_SUITE_P(Servers, GameThroughAudioServer,
                         testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& param) {
                           return name_of(param.param);
                         });

}  // namespace
}  // namespace psr::e2e
