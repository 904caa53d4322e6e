/*
 * Builds the query bytes for the terminal, records its decoded replies, and turns the cursor reply
 * into the bytes that scroll the user's text away. A caller sends questions(), notes it with
 * asked(), passes decoded input to take(), and uses scrollback_push() once cursor_settled() holds.
 * found_ shares its indexes with kGameModes, so a mode's row there locates its reply.
 */
#include "machine/terminal/terminal_session.hpp"

#include <algorithm>

namespace psr {

std::string TerminalSession::questions() {
  std::string bytes(kCursorQuestion);
  for (const ModeBytes& mode : kGameModes) {
    bytes += "\x1b[?" + std::to_string(mode.number) + "$p";
  }
  bytes += "\x1b[?u";
  bytes += kAttributesQuestion;
  return bytes;
}

bool TerminalSession::take(const DecodedInput& input) {
  switch (input.kind) {
    case DecodedInput::Kind::CursorPosition:
      // Only the first position before any attributes answer sizes the push; a reported row of 0
      // still counts as unknown.
      if (cursor_row_ > 0 || attributes_answered_ > 0) return false;
      cursor_row_ = static_cast<int>(std::min<std::uint32_t>(input.report.first, 0xFFFF));
      cursor_column_ = static_cast<int>(std::min<std::uint32_t>(input.report.second, 0xFFFF));
      return true;
    case DecodedInput::Kind::ModeReport:
      for (std::size_t i = 0; i < kGameModes.size(); ++i) {
        if (kGameModes[i].number != input.report.first) continue;
        found_[i] = mode_found_from_report(input.report.second);
        return true;
      }
      return false;
    case DecodedInput::Kind::PrimaryDeviceAttributes:
      // The cap keeps a surplus answer from being credited to a later question.
      if (attributes_answered_ < attributes_asked_) ++attributes_answered_;
      return true;
    case DecodedInput::Kind::Key:
    case DecodedInput::Kind::KittyKeyboardFlags:
      return false;
  }
  return false;
}

bool TerminalSession::cursor_settled(std::int64_t now_ms) const {
  return cursor_row_ > 0 || attributes_answered_ > 0 || now_ms >= cursor_deadline_ms_;
}

std::string TerminalSession::scrollback_push(TerminalSize size) const {
  const int rows = std::max(size.rows, 1);
  int lines = rows;
  // At row 5, column 1 gives 4 lines and column 3 gives 5; row 1, column 1 gives none.
  if (cursor_row_ > 0) lines = cursor_column_ > 1 ? cursor_row_ : cursor_row_ - 1;
  return lines_pushed(rows, lines) + std::string(kClearPage);
}

std::string TerminalSession::lines_pushed(int rows, int lines) {
  // A terminal may report an absurd size (65,535 rows): line feeds beyond this many would
  // push nothing that a real screen holds, only flood the scrollback with blank lines.
  lines = std::min({lines, rows, kMaxPushedLines});
  // A negative count would become a huge size in the append below.
  if (lines <= 0) return {};
  // From the bottom row every line feed scrolls the top line into the scrollback.
  std::string bytes = "\x1b[" + std::to_string(rows) + ";1H";
  bytes.append(static_cast<std::size_t>(lines), '\n');
  return bytes;
}

ModeFound TerminalSession::found(GameMode mode) const {
  for (std::size_t i = 0; i < kGameModes.size(); ++i) {
    if (kGameModes[i].mode == mode) return found_[i];
  }
  return ModeFound::Unknown;
}

}  // namespace psr
