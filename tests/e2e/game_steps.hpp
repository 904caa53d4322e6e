#pragma once
// The steps of the built game that the end-to-end tests of its ways out share: its texts,
// getting to the title question and to the menu, and the checks that the terminal was
// given back.
#include <regex>
#include <string_view>

#include "e2e/pty_session.hpp"

namespace psr::e2e {

inline constexpr std::string_view kTitleQuestion =
    "Would You Like To Play The Paper-Scissors-Rock Game...?";
inline constexpr std::string_view kPressAKey = "... Press a Key to Play";
inline constexpr std::string_view kMenuWelcome = "Welcome To The Paper, Scissors, Rock Game!";
inline constexpr std::string_view kFarewell = "Thanks For Playing... Good Bye!";

// What the terminal is given back with, as the last bytes the program writes: the end of
// any synchronized frame, the kitty flags popped (when still pushed), colours reset, the
// cursor placed (row and column captured), autowrap on as the emulator had it, the cursor
// shown. Esc-prefixed Alt, which the emulator does not know, is left alone once it has
// answered so, and given back in its default (off) when the program ends before that.
const std::regex& give_back_at_end();

bool reach_title(PtySession& session);
// Answers the title, lets the opening tune end by itself and takes the menu.
bool reach_menu(PtySession& session);
// Answers the title: the opening tune is playing when this returns true.
bool start_opening_tune(PtySession& session);

// The checks every way out shares: the line discipline as it was, and the give-back
// bytes as the very last output, leaving the cursor shown.
void expect_terminal_given_back(const PtySession& session);
// The program has ended with status 0, the line discipline as it was.
void expect_exited_cleanly(PtySession& session);
// At the menu: "q" ends the game with the farewell shown and the terminal given back.
void expect_quit_from_menu(PtySession& session);

}  // namespace psr::e2e
