#pragma once
// TerminalSize: a terminal's size in character cells, as the system reports it and as the
// renderer fits the 80 x 25 display into it.
namespace psr {

struct TerminalSize {
  int columns = 80;
  int rows = 25;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

}  // namespace psr
