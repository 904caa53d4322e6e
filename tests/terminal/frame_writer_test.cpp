// The cost model the renderer chooses by: every cost it is asked for is the bytes the move
// or erase then sends, and a gap is written across only where that is fewer bytes.
#include "machine/terminal/frame_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace psr {
namespace {

const GlyphTable& glyphs() {
  static const GlyphTable table = GlyphTable::utf8();
  return table;
}

// A writer whose cursor is known at (row, column), its bytes so far dropped.
struct Placed {
  std::string out;
  FrameWriter writer{out, glyphs(), ColorMode::Ansi16, 80, FrameWriter::Attributes::Default};
  Placed(int row, int column) {
    writer.move_to(row, column);
    out.clear();
  }
};

TEST(FrameWriter, AMovesCostIsTheBytesItSends) {
  struct Case {
    int from_row, from_column, to_row, to_column;
    const char* bytes;
  };
  const Case cases[] = {
      {0, 0, 0, 1, "\x1b[C"},         // one forward: the count left out
      {0, 0, 0, 9, "\x1b[9C"},        // forward is shorter than a position
      {4, 10, 4, 60, "\x1b[50C"},     // 5 bytes against 7 for CSI 5;61H
      {9, 0, 9, 79, "\x1b[79C"},      // across the whole row
      {0, 5, 0, 0, "\x1b[H"},         // backwards: a position, the home one shortest
      {3, 5, 4, 5, "\x1b[5;6H"},      // another row: a position
      {12, 3, 12, 0, "\x1b[13H"},     // column 1: its number left out
      {0, 0, 24, 79, "\x1b[25;80H"},  // the far corner
      {7, 7, 7, 7, ""},               // already there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from_row << "," << c.from_column << " -> " << c.to_row << "," << c.to_column);
    Placed placed(c.from_row, c.from_column);
    const int predicted = placed.writer.move_cost(c.to_row, c.to_column);
    placed.writer.move_to(c.to_row, c.to_column);
    EXPECT_EQ(placed.out, c.bytes);
    EXPECT_EQ(predicted, static_cast<int>(placed.out.size()));
  }
}

TEST(FrameWriter, AnErasesCountedCostIsTheBytesItSends) {
  for (const int count : {1, 2, 9, 10, 80, 100}) {
    SCOPED_TRACE(count);
    Placed placed(0, 0);
    placed.writer.erase(FrameWriter::Erase::Count, std::nullopt, count);
    EXPECT_EQ(placed.out,
              count == 1 ? std::string("\x1b[X") : "\x1b[" + std::to_string(count) + "X");
    EXPECT_EQ(counted_sequence_cost(count), static_cast<int>(placed.out.size()));
  }
}

// A gap on the same row whose cells already show what they hold is written again instead of
// jumped over only when that is fewer bytes, and never across an attribute change.
TEST(FrameWriter, AGapIsWrittenAcrossOnlyWhereThatIsShorter) {
  std::array<ScreenCell, 80> row{};
  for (ScreenCell& cell : row) cell = {'a', 0x17};
  struct Case {
    int gap;
    bool attribute_changes;
    const char* bytes;
  };
  const Case cases[] = {
      {1, false, "a"},        // 1 byte against 3 for CSI C
      {3, false, "aaa"},      // 3 against 4 for CSI 3 C
      {4, false, "\x1b[4C"},  // 4 bytes either way: the jump
      {2, true, "\x1b[2C"},   // the cells need another attribute: jumped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    std::string out;
    FrameWriter writer(out, glyphs(), ColorMode::Ansi16, 80, FrameWriter::Attributes::Default);
    writer.move_to(2, 10);
    writer.put(&row[10], 1);  // the attribute is now the row's
    if (c.attribute_changes) row[11].attribute = 0x1F;
    out.clear();
    writer.move_to(2, 11 + c.gap, row.data());
    EXPECT_EQ(out, c.bytes);
    row[11].attribute = 0x17;
  }
}

}  // namespace
}  // namespace psr
