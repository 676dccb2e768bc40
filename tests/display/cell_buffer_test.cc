#include "display/cell_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace korvelt {
namespace {

using Screen = std::array<std::array<Cell, kScreenColumns>, kScreenRows>;

// Every cell distinct, so that a cell moved or written to the wrong place shows.
class CellBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell cell{static_cast<std::uint8_t>(row * 7 + column),
                        static_cast<Colour>((row + column) % 128)};
        cells_.Set(row, column, cell);
        expected_[row - 1][column - 1] = cell;
      }
    }
  }

  void ExpectScreen(const std::string& what) {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        ASSERT_TRUE(cells_.At(row, column) == expected_[row - 1][column - 1])
            << what << ": row " << row << ", column " << column;
        ASSERT_TRUE(cells_.Row(row)[column - 1] == cells_.At(row, column));
      }
    }
  }

  CellBuffer cells_;
  Screen expected_;
};

TEST_F(CellBufferTest, StartsBlankInTheNormalColour) {
  const CellBuffer fresh;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_TRUE(fresh.At(row, column) == (Cell{' ', kNormalColour})) << row << "," << column;
    }
  }
}

// Every piece that fits a row: the pieces are moved in blocks whose sizes change at 4, 8 and
// 16 bytes, and nothing outside the piece may change.
TEST_F(CellBufferTest, PutWritesExactlyThePieceAtEveryColumnAndLength) {
  std::string source(kScreenColumns, ' ');
  for (int i = 0; i < kScreenColumns; ++i) source[i] = static_cast<char>(0x80 + i);
  int piece = 0;
  for (int column = 1; column <= kScreenColumns; ++column) {
    for (int length = 0; column - 1 + length <= kScreenColumns; ++length) {
      const int row = 1 + piece++ % kScreenRows;
      const Colour colour = static_cast<Colour>(0x40 | (piece % 16));
      // A different start in the source each time, so that a byte from the wrong offset shows.
      const int from = (column + length) % (kScreenColumns - length + 1);
      cells_.Put(row, column, source.data() + from, static_cast<std::size_t>(length), colour);
      for (int i = 0; i < length; ++i) {
        expected_[row - 1][column - 1 + i] =
            Cell{static_cast<std::uint8_t>(source[from + i]), colour};
      }
      ExpectScreen("column " + std::to_string(column) + ", length " + std::to_string(length));
    }
  }
}

// The same pieces through the put that refuses a byte below the blank, once with such a byte
// somewhere in the piece and once without.
TEST_F(CellBufferTest, PutUnlessBelowBlankRefusesAPieceWithAByteBelowTheBlank) {
  std::string source(kScreenColumns, ' ');
  for (int i = 0; i < kScreenColumns; ++i) source[i] = static_cast<char>(0x20 + i * 3 % 0xE0);
  int piece = 0;
  for (int column = 1; column <= kScreenColumns; ++column) {
    for (int length = 0; column - 1 + length <= kScreenColumns; ++length) {
      const int row = 1 + piece++ % kScreenRows;
      const Colour colour = static_cast<Colour>(0x20 | (piece % 16));
      const int from = (column * 7 + length) % (kScreenColumns - length + 1);
      const std::string_view bytes(source.data() + from, static_cast<std::size_t>(length));
      if (length > 0) {
        std::string refused(bytes);
        refused[static_cast<std::size_t>((column + length) % length)] =
            static_cast<char>(piece % 32);
        ASSERT_FALSE(cells_.PutUnlessBelowBlank(row, column, refused, colour));
        ExpectScreen("refused at column " + std::to_string(column) + ", length " +
                     std::to_string(length));
      }
      ASSERT_TRUE(cells_.PutUnlessBelowBlank(row, column, bytes, colour));
      for (int i = 0; i < length; ++i) {
        expected_[row - 1][column - 1 + i] = Cell{static_cast<std::uint8_t>(bytes[i]), colour};
      }
      ExpectScreen("column " + std::to_string(column) + ", length " + std::to_string(length));
    }
  }
}

// Every range, scrolled once or more often than it has rows, then another range: the scrolls
// of one range turn a ring, and a scroll of another range must find every row where it is.
TEST_F(CellBufferTest, ScrollUpRotatesOnlyTheRangeAndBlanksItsBottomRow) {
  for (int top = 1; top <= kScreenRows; ++top) {
    for (int bottom = top; bottom <= kScreenRows; ++bottom) {
      const int scrolls = 1 + (top * bottom) % (bottom - top + 3);
      for (int scroll = 1; scroll <= scrolls; ++scroll) {
        const Colour colour = static_cast<Colour>(top * 3 + bottom + scroll);
        cells_.ScrollUp(top, bottom, colour);
        for (int row = top; row < bottom; ++row) expected_[row - 1] = expected_[row];
        expected_[bottom - 1].fill(Cell{' ', colour});
        // Put a mark into the new bottom row, so that the rows that come round differ.
        const Cell mark{static_cast<std::uint8_t>(scroll), colour};
        cells_.Set(bottom, scroll, mark);
        expected_[bottom - 1][scroll - 1] = mark;
      }
      ExpectScreen("rows " + std::to_string(top) + "-" + std::to_string(bottom));
      // The rotated rows must still be separate rows: write into each one and look at all.
      for (int row = top; row <= bottom; ++row) {
        const Cell mark{static_cast<std::uint8_t>(row), static_cast<Colour>(bottom)};
        cells_.Set(row, 1 + (row + bottom) % kScreenColumns, mark);
        expected_[row - 1][(row + bottom) % kScreenColumns] = mark;
      }
      ExpectScreen("marks after rows " + std::to_string(top) + "-" + std::to_string(bottom));
    }
  }
}

TEST_F(CellBufferTest, BlankRowTouchesOnlyItsRow) {
  cells_.ScrollUp(5, 20, kNormalColour);  // so that the row index is no longer the identity
  for (int row = 5; row < 20; ++row) expected_[row - 1] = expected_[row];
  expected_[19].fill(Cell{' ', kNormalColour});
  for (int row : {1, 5, 12, 20, 25}) {
    cells_.BlankRow(row, kHighlightColour);
    expected_[row - 1].fill(Cell{' ', kHighlightColour});
  }
  ExpectScreen("after blanking");
}

}  // namespace
}  // namespace korvelt
