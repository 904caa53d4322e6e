#pragma once
// The game's modes: the terminal's private modes that the program changes while it has the
// terminal, as one table: how each is set and reset, its state while the game runs, and
// the state given back where the terminal did not say what it had (the terminals' own
// default).
//
//   mode   what                                  in game   default
//   7      autowrap                              reset     set
//   1036   Alt sends Esc + key (xterm's          set       reset
//          metaSendsEscape), not an accented
//          character
//   25     cursor visible                        reset     set
//
// The cursor comes last: it is shown once everything else is back.
#include <array>
#include <cstdint>
#include <string_view>

namespace psr {

// The terminal's own colours and no attributes: what the program's picture starts from
// and what the terminal gets back.
inline constexpr std::string_view kDefaultAttributes = "\x1b[m";

enum class GameMode : std::uint8_t { Autowrap, AltSendsEscape, CursorVisible };

struct ModeBytes {
  GameMode mode;
  std::uint16_t number;  // as CSI ? number h / l and the mode query CSI ? number $ p name it
  std::string_view set;
  std::string_view reset;
  bool set_in_game;  // its state while the game runs
  bool default_set;  // its state given back where the terminal did not tell
};

inline constexpr std::array<ModeBytes, 3> kGameModes{{
    {GameMode::Autowrap, 7, "\x1b[?7h", "\x1b[?7l", false, true},
    {GameMode::AltSendsEscape, 1036, "\x1b[?1036h", "\x1b[?1036l", true, false},
    {GameMode::CursorVisible, 25, "\x1b[?25h", "\x1b[?25l", false, true},
}};

// The mode's row of the table.
constexpr const ModeBytes& game_mode(GameMode mode) {
  for (const ModeBytes& row : kGameModes) {
    if (row.mode == mode) return row;
  }
  return kGameModes.front();  // every GameMode has its row
}

// What the program opens and closes for a while without asking first, each pair side by
// side: one frame's synchronized output (the terminal holds the display back until the
// close), and the kitty keyboard flags pushed onto the terminal's stack and popped off it
// again (disambiguate 1, report event types 2, all keys as escapes 8, associated text 16).
struct OpenClose {
  std::string_view open;
  std::string_view close;
};
inline constexpr OpenClose kSynchronizedOutput{"\x1b[?2026h", "\x1b[?2026l"};
inline constexpr OpenClose kKittyKeyboardFlags{"\x1b[>27u", "\x1b[<u"};

// xterm's Esc-prefixed Alt asked of the terminal a multiplexer runs in, through the
// multiplexer: the request for it goes to the multiplexer itself, which keeps it, and the
// terminal outside would send Alt with a key as an accented character. GNU screen passes a
// DCS string on as it is; tmux passes one that starts "tmux;", its ESCs doubled, where its
// allow-passthrough option is on. xterm's own save and restore of the mode (XTSAVE,
// XTRESTORE) give it back as it had it; terminals that know neither ignore both.
inline constexpr OpenClose kAltSendsEscapeThroughScreen{"\x1bP\x1b[?1036s\x1b[?1036h\x1b\\",
                                                        "\x1bP\x1b[?1036r\x1b\\"};
inline constexpr OpenClose kAltSendsEscapeThroughTmux{
    "\x1bPtmux;\x1b\x1b[?1036s\x1b\x1b[?1036h\x1b\\", "\x1bPtmux;\x1b\x1b[?1036r\x1b\\"};

// What the terminal said of a mode before the program changed it.
enum class ModeFound : std::uint8_t {
  Unknown,  // it did not answer the query: given back in its default state
  Set,
  Reset,
  Fixed,  // it does not know the mode, or the mode cannot change: nothing to give back
};

// The mode query's answer state (0 not known, 1 set, 2 reset, 3 set for good, 4 reset for
// good) as what was found.
constexpr ModeFound mode_found_from_report(std::uint32_t state) {
  switch (state) {
    case 1:
      return ModeFound::Set;
    case 2:
      return ModeFound::Reset;
    case 0:
    case 3:
    case 4:
      return ModeFound::Fixed;
    default:
      return ModeFound::Unknown;
  }
}

}  // namespace psr
