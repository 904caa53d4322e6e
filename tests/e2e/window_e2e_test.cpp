// The program in a window of its own, end to end on a virtual display: the title drawn
// pixel for pixel as the text mode draws it, keys typed into the window, the farewell left
// in the window until it is closed, closing it mid-game as a hang-up, and the refusals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "e2e/pty_session.hpp"
#include "e2e/unloadable_sdl.hpp"
#include "e2e/window_session.hpp"
#include "machine/window/font_loading.hpp"
#include "support/screens.hpp"

namespace psr::e2e {
namespace {

using text_mode::BlinkPhase;

constexpr std::uint8_t kGameAttribute = 0x3F;
constexpr std::uint32_t kBrightWhite = 0xFFFFFF;

const TextModeFont& installed_font() {
  static const TextModeFont font = [] {
    TextModeFontLoad load = load_text_mode_font(std::nullopt);
    return load.font ? *load.font : TextModeFont{};
  }();
  return font;
}

// The video memory of one of the game's screens, every cell bright white on cyan.
VideoMemory game_screen(const test::Screen& screen, std::optional<std::pair<int, int>> cursor) {
  VideoMemory video;
  for (ScreenCell& cell : video.cells) cell = {' ', kGameAttribute};
  for (const auto& [row, text] : screen) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      video.at(row - 1, static_cast<int>(i)).character = static_cast<std::uint8_t>(text[i]);
    }
  }
  video.cursor_visible = cursor.has_value();
  if (cursor) std::tie(video.cursor_row, video.cursor_column) = *cursor;
  return video;
}

// Whether the window shows exactly this screen, with the cursor in this phase of its blink.
bool shows_in_phase(const PixelFrame& frame, const VideoMemory& video, bool cursor_shown) {
  PixelFrame want;
  render_pixels(video, installed_font(), BlinkPhase{cursor_shown, true}, want);
  return frame == want;
}

// In either phase.
bool shows(const PixelFrame& frame, const VideoMemory& video) {
  return shows_in_phase(frame, video, true) || shows_in_phase(frame, video, false);
}

// One row of the picture read back as text through the font.
std::string row_text(const PixelFrame& frame, int row) {
  std::string text;
  for (int column = 0; column < VideoMemory::kColumns; ++column) {
    TextModeFont::Glyph bits{};
    for (int y = 0; y < PixelFrame::kCellHeight; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool dot = frame.at(column * PixelFrame::kCellWidth + x,
                                  (row - 1) * PixelFrame::kCellHeight + y) == kBrightWhite;
        if (dot) bits[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
      }
    }
    char seen = '?';
    for (int byte = 32; byte < 127; ++byte) {
      if (installed_font().glyphs[static_cast<std::size_t>(byte)] == bits) {
        seen = static_cast<char>(byte);
        break;
      }
    }
    text += seen;
  }
  return text;
}

bool reach_title(WindowSession& session) {
  return session
      .wait_for_frame([](const PixelFrame& f) {
        return shows(f, game_screen(test::kTitleScreen, {{4, 62}}));
      })
      .has_value();
}

class WindowGame : public testing::Test {
 protected:
  void SetUp() override {
    if (installed_font().missing.size() == 256) GTEST_SKIP() << "no console font installed";
    ASSERT_TRUE(display_.started()) << "Xvfb did not start";
  }

  XvfbDisplay display_;
};

TEST_F(WindowGame, TitleMenuAndFarewellThenTheWindowClosesTheProgram) {
  WindowSession session(display_);
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(reach_title(session)) << session.standard_error();
  // The display shows the same pixels as the picture.
  EXPECT_TRUE(session.wait_for_window_picture([](const PixelFrame& f) {
    return shows(f, game_screen(test::kTitleScreen, {{4, 62}}));
  }));

  ASSERT_TRUE(session.type("y"));
  ASSERT_TRUE(session.wait_for_frame([](const PixelFrame& f) {
    return row_text(f, 11).find("... Press a Key to Play") != std::string::npos;
  }));
  ASSERT_TRUE(session.type("space"));
  ASSERT_TRUE(session.wait_for_frame(
      [](const PixelFrame& f) { return shows(f, game_screen(test::kMenuScreen, std::nullopt)); }));
  // Sent only where the screens changed, the display still shows the whole picture.
  EXPECT_TRUE(session.wait_for_window_picture(
      [](const PixelFrame& f) { return shows(f, game_screen(test::kMenuScreen, std::nullopt)); }));

  ASSERT_TRUE(session.type("q"));
  // The farewell stays, with the cursor below it, until the window is closed: its cursor
  // still blinks after the game has ended, a whole blink and more.
  const VideoMemory farewell = game_screen(test::kFarewellScreen, {{10, 0}});
  for (const bool cursor_shown : {true, false, true}) {
    ASSERT_TRUE(session.wait_for_frame([&](const PixelFrame& f) {
      return shows_in_phase(f, farewell, cursor_shown);
    })) << "the cursor "
        << (cursor_shown ? "shown" : "hidden");
  }
  EXPECT_FALSE(session.wait_exit(std::chrono::milliseconds(0)));
  ASSERT_TRUE(session.close_window());
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0");
  EXPECT_EQ(session.standard_error(), "");
}

TEST_F(WindowGame, ClosingTheWindowDuringTheGameEndsItAsAHangUp) {
  WindowSession session(display_);
  ASSERT_TRUE(reach_title(session)) << session.standard_error();
  ASSERT_TRUE(session.close_window());
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(SIGHUP));
}

// Lost rather than closed, the window ends the game the same way, and says so in a line
// of the program's own instead of Xlib's report.
TEST(WindowLost, EndsTheGameAsAHangUpInOneLine) {
  if (installed_font().missing.size() == 256) GTEST_SKIP() << "no console font installed";
  enum class Loss { Destroyed, ClientCut, ServerEnded };
  const struct {
    const char* what;
    Loss loss;
  } cases[] = {
      {"the window destroyed by another program", Loss::Destroyed},
      {"the connection cut by another program", Loss::ClientCut},
      {"the display's server ended", Loss::ServerEnded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XvfbDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";
    WindowSession session(display);
    ASSERT_TRUE(reach_title(session)) << session.standard_error();
    std::string said;
    switch (c.loss) {
      case Loss::Destroyed:
        ASSERT_TRUE(session.destroy_window());
        said = "psr: the window was lost: the display refused it (";
        break;
      case Loss::ClientCut:
        ASSERT_TRUE(session.cut_window_client());
        said = "psr: the window was lost: the connection to the display " + display.name();
        break;
      case Loss::ServerEnded:
        display.end();
        said = "psr: the window was lost: the connection to the display " + display.name();
        break;
    }
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(describe_status(*status), "killed by signal " + std::to_string(SIGHUP));
    const std::string error = session.standard_error();
    EXPECT_TRUE(error.starts_with(said)) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  }
}

TEST_F(WindowGame, FullScreenKeyIsTakenByTheWindow) {
  WindowSession session(display_);
  ASSERT_TRUE(reach_title(session)) << session.standard_error();
  ASSERT_TRUE(session.type("alt+Return"));
  ASSERT_TRUE(session.type("alt+Return"));
  // The title question saw nothing: a key it refused would still leave it unchanged, but
  // Alt+Enter reaching it would be echoed as nothing either; a following N is the test.
  ASSERT_TRUE(session.type("n"));
  ASSERT_TRUE(session.wait_for_frame([](const PixelFrame& f) {
    return shows(f, game_screen(test::kFarewellScreen, {{10, 0}}));
  }));
  ASSERT_TRUE(session.close_window());
  const std::optional<int> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(describe_status(*status), "exited 0") << session.standard_error();
}

TEST_F(WindowGame, WithoutATerminalButWithADisplayTheWindowOpensByItself) {
  WindowSessionOptions options;
  options.arguments = {};
  WindowSession session(display_, options);
  ASSERT_TRUE(reach_title(session)) << session.standard_error();
  ASSERT_TRUE(session.close_window());
  EXPECT_TRUE(session.wait_exit());
}

TEST(WindowRefusals, OneLineAndStatusOneWhenNoFontNoDisplayOrNoSdl) {
  const XvfbDisplay display;
  ASSERT_TRUE(display.started());
  const UnloadableSdl no_sdl;
  // A FIFO that no one writes is refused, not waited on; a damaged file is named once.
  const std::string fifo = testing::TempDir() + "psr_font_fifo_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string damaged = testing::TempDir() + "psr_damaged_" + std::to_string(getpid());
  // An empty gzip member whose check of the (no) data is wrong.
  std::ofstream(damaged, std::ios::binary)
      << std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\xff\xff\xff\xff\0\0\0\0", 20);
  struct Case {
    const char* what;
    WindowSessionOptions options;
    std::string error_starts;
  };
  const Case cases[] = {
      {"a font that is not there",
       {{"--window", "--font", "/nonexistent/font.psf.gz"}, {}},
       "psr: cannot use the font /nonexistent/font.psf.gz: No such file or directory\n"},
      {"a file that is not a font",
       {{"--window", "--font", "/etc/hostname"}, {}},
       "psr: cannot use the font /etc/hostname: it is not a PSF console font\n"},
      {"a FIFO",
       {{"--window", "--font", fifo}, {}},
       "psr: cannot use the font " + fifo + ": it is not a regular file\n"},
      {"a folder",
       {{"--window", "--font", "/etc"}, {}},
       "psr: cannot use the font /etc: Is a directory\n"},
      {"a damaged gzip file",
       {{"--window", "--font", damaged}, {}},
       "psr: cannot use the font " + damaged +
           ": its compressed data is damaged (incorrect data check)\n"},
      {"no display named",
       {{"--window"}, {{"DISPLAY", std::nullopt}}},
       "psr: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
      {"a display that is not there",
       {{"--window"}, {{"DISPLAY", ":9999"}}},
       "psr: no display to open a window on: "},
      {"SDL2 that cannot be loaded",
       {{"--window"}, {{"LD_LIBRARY_PATH", no_sdl.library_path()}}},
       "psr: no window without SDL2: " + no_sdl.library_path() + "/libSDL2-2.0.so.0: "},
  };
  for (const Case& c : cases) {
    WindowSession session(display, c.options);
    const std::optional<int> status = session.wait_exit();
    ASSERT_TRUE(status) << c.what;
    EXPECT_EQ(describe_status(*status), "exited 1") << c.what;
    const std::string error = session.standard_error();
    EXPECT_TRUE(error.starts_with(c.error_starts)) << c.what << ": " << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << c.what << ": " << error;
  }
  std::remove(fifo.c_str());
  std::remove(damaged.c_str());
}

}  // namespace
}  // namespace psr::e2e
