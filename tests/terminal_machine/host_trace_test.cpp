// The trace's file, opened only as a regular file of the player's own and appended to,
// and the ring that hands another thread's failures to the program's thread.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "machine/posix/host_trace.hpp"
#include "machine/posix/trace_ring.hpp"

namespace psr {
namespace {

namespace fs = std::filesystem;

class TraceFileTest : public testing::Test {
 protected:
  // Runs before each test, so no test sees a file another one left behind.
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string, and it
    // holds the finished path afterwards.
    std::string pattern = testing::TempDir() + "psr_trace_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string path(const std::string& name) const { return directory_ + "/" + name; }
  // Reads the file whole. A file that cannot be opened gives an empty text rather than a failure
  // here.
  static std::string contents(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string directory_;
};

// A failure equal to the one before it is counted instead of written. The count goes out when a
// different failure arrives or the trace closes, stamped with the time of the last repeat: those
// at 2 s and 3 s become one line at 3.000000 s. The inner block closes the trace before the file
// is read.
TEST_F(TraceFileTest, AppendsOneLinePerFailureAndCountsRepeats) {
  const std::string file = path("trace");
  std::ofstream(file) << "an earlier run\n";
  {
    Result<posix::TraceFile> trace = posix::TraceFile::open(file);
    ASSERT_TRUE(trace) << trace.error();
    trace->write(kCyclesPerSecond * 3 / 2, "writing to the terminal", "Input/output error");
    trace->write(kCyclesPerSecond * 2, "writing to the terminal", "Input/output error");
    trace->write(kCyclesPerSecond * 3, "writing to the terminal", "Input/output error");
    // The one cycle past 4 s is too little to show in six decimals. With an empty reason the line
    // ends after the failure's name, with no second colon.
    trace->write(kCyclesPerSecond * 4 + 1, "the window's surface", "");
    trace->write(kCyclesPerSecond * 5, "the window's surface", "");
  }
  // The last count is written as the trace closes.
  EXPECT_EQ(contents(file),
            "an earlier run\n"
            "1.500000 s: writing to the terminal: Input/output error\n"
            "3.000000 s: the line before came again (2 times)\n"
            "4.000000 s: the window's surface\n"
            "5.000000 s: the line before came again (1 time)\n");
}

TEST_F(TraceFileTest, MadeForItsOwnerOnly) {
  const std::string file = path("trace");
  ASSERT_TRUE(posix::TraceFile::open(file));
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST_F(TraceFileTest, RefusesWhatIsNoFileOfItsOwn) {
  const std::string target = path("target");
  // The link dangles on purpose: an open that followed it could create the target, which the last
  // check would notice.
  ASSERT_EQ(symlink(target.c_str(), path("link").c_str()), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {path("link"), "it is a symbolic link"},
      // No one reads it: refused at once rather than waited on.
      {path("fifo"), "No such device or address"},
      {directory_, "Is a directory"},
      {path("missing/trace"), "No such file or directory"},
      {"/dev/null", "it is not a regular file"},
  };
  for (const auto& c : cases) {
    const Result<posix::TraceFile> trace = posix::TraceFile::open(c.path);
    EXPECT_FALSE(trace) << c.path;
    EXPECT_EQ(trace.error(), c.why) << c.path;
  }
  EXPECT_FALSE(fs::exists(target)) << "made through the link";
}

// A path that is absent and one that is empty both count as success, so running without a trace is
// no error.
TEST(TraceStart, NothingNamedIsNoTrace) {
  for (const std::optional<std::string>& path : {std::optional<std::string>{}, {""}}) {
    EXPECT_TRUE(posix::start_trace(path));
  }
}

using Taken = std::vector<std::tuple<Cycles, std::string, std::string>>;

// Empties the ring into strings that own their text, so the result stays valid when later pushes
// use the slots again.
Taken take_all(posix::TraceRing& ring) {
  Taken taken;
  ring.take([&](Cycles at, std::string_view what, std::string_view why) {
    taken.emplace_back(at, what, why);
  });
  return taken;
}

TEST(TraceRing, HandsOverInOrderAndCountsWhatDidNotFit) {
  posix::TraceRing ring;
  EXPECT_EQ(take_all(ring), Taken{});
  const std::string long_why(200, 'x');
  // Three pushes more than there are slots. The second carries a reason of 200 characters, to show
  // that a long one is cut to kWhyBytes.
  for (Cycles at = 1; at <= posix::TraceRing::kSlots + 3; ++at) {
    ring.push(at, "opening SDL's audio device", at == 2 ? long_why : "no library");
  }
  const Taken taken = take_all(ring);
  // The extra entry is the count of what was dropped, handed over after the kept ones.
  ASSERT_EQ(taken.size(), posix::TraceRing::kSlots + 1);
  EXPECT_EQ(taken[0], (Taken::value_type{1, "opening SDL's audio device", "no library"}));
  EXPECT_EQ(std::get<2>(taken[1]), long_why.substr(0, posix::TraceRing::kWhyBytes));
  // Times start at 1, so the last slot holds time kSlots: a full ring keeps the oldest failures
  // and drops the newer ones.
  EXPECT_EQ(std::get<0>(taken[posix::TraceRing::kSlots - 1]), posix::TraceRing::kSlots);
  // The count comes as text and bears the time of the last failure kept.
  EXPECT_EQ(taken.back(),
            (Taken::value_type{posix::TraceRing::kSlots,
                               "failures met while the trace could keep no more", "3"}));
  // Taken, the slots serve again.
  ring.push(100, "the audio server stopped answering", "");
  EXPECT_EQ(take_all(ring), (Taken{{100, "the audio server stopped answering", ""}}));
}

// One thread pushes while another takes, as the audio output's and the program's do:
// every failure arrives once and in order, or is counted.
TEST(TraceRing, PushedOnOneThreadTakenOnAnother) {
  constexpr Cycles kPushes = 20'000;
  posix::TraceRing ring;
  std::thread producer([&] {
    // The time is sent twice, as number and as text, so an entry mixed from two pushes would show
    // as a mismatch.
    for (Cycles at = 1; at <= kPushes; ++at) ring.push(at, "pushed", std::to_string(at));
  });
  Cycles last = 0;
  Cycles arrived = 0;
  Cycles dropped = 0;
  // Runs only on the test's thread, so the three counters need no locking. If the final pushes are
  // dropped, `last` never reaches kPushes, and the loop below ends on the sum instead.
  const auto take = [&] {
    ring.take([&](Cycles at, std::string_view what, std::string_view why) {
      if (what == "pushed") {
        EXPECT_GT(at, last);
        EXPECT_EQ(why, std::to_string(at));
        last = at;
        ++arrived;
      } else {
        dropped += std::stoull(std::string(why));
      }
    });
  };
  while (last < kPushes && arrived + dropped < kPushes) take();
  producer.join();
  // With the producer finished nothing more can arrive, so this collects whatever the loop left,
  // such as a drop count not yet handed over.
  take();
  EXPECT_EQ(arrived + dropped, kPushes);
}

}  // namespace
}  // namespace psr
