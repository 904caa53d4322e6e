/*
 * Checks the simulated display against sparse screens that list only the rows with text. The
 * expected rows are padded out to full width and compared with the machine's characters, then the
 * attributes are checked cell by cell.
 */
#include "support/screens.hpp"

#include <gtest/gtest.h>

namespace psr::test {

Text bytes(std::initializer_list<int> values) {
  Text text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

Text at_column(int column, std::string_view text) {
  // Column 8 gives 7 leading blanks; a column below 1 would turn into a huge count.
  return Text(static_cast<std::size_t>(column - 1), ' ') + Text(text);
}

void expect_screen(const SimulatedMachine& machine, const Screen& want, const char* what) {
  for (int row = 1; row <= VideoMemory::kRows; ++row) {
    Text expected(VideoMemory::kColumns, ' ');
    for (const auto& [want_row, text] : want) {
      // A text wider than the row makes the expected string longer than the display's row, so it
      // fails rather than being cut.
      if (want_row == row) expected.replace(0, text.size(), text);
    }
    EXPECT_EQ(machine.row_text(row), expected) << what << ", row " << row;
  }
  for (const ScreenCell& cell : machine.video().cells) {
    // Stops at the first wrong cell, where the rows above each report their own mismatch.
    ASSERT_EQ(cell.attribute, 0x3F) << what << ": every cell is bright white on cyan";
  }
}

const Screen kTitleScreen = {
    {5, at_column(8, "Would You Like To Play The Paper-Scissors-Rock Game...?")}};
const Screen kMenuScreen = {
    {2, at_column(19, "Welcome To The Paper, Scissors, Rock Game!")},
    {5, at_column(17, "You pick either (P)aper, (S)cissors, or (R)ock")},
    {7, at_column(10, "and the computer will randomly select one of the other two.")},
    {9, at_column(18, "Please press the Q key to (Q)uit at any time.")},
    {11, at_column(25, "Now, What Do You Want... ")},
    {13, at_column(30, "(P/S/R) ")},
};
const Screen kFarewellScreen = {{10, at_column(5, "Thanks For Playing... Good Bye!")}};

}  // namespace psr::test
