#include "display/cell_buffer.h"

#include <cstring>
#include <type_traits>

namespace korvelt {

CellBuffer::CellBuffer() {
  for (int i = 0; i < kScreenRows; ++i) index_[i] = static_cast<std::uint8_t>(i);
}

void CellBuffer::BlankRow(int row, Colour colour) {
  // Four cells at a time from one word: std::fill here rebuilt its pattern through the stack
  // on every step, and every echoed line that scrolls blanks a row.
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  static_assert(kScreenColumns % 4 == 0);
  std::array<Cell, 4> four;
  four.fill(Cell{' ', colour});
  std::uint64_t pattern;
  std::memcpy(&pattern, four.data(), sizeof pattern);
  Cell* cells = MutableRow(row);
  for (int column = 0; column < kScreenColumns; column += 4) {
    std::memcpy(static_cast<void*>(cells + column), &pattern, sizeof pattern);
  }
}

void CellBuffer::ScrollUp(int top, int bottom, Colour colour) {
  // The old top row is reused as the new bottom row: a rotation of the index by one.
  const std::uint8_t reused = index_[top - 1];
  std::memmove(&index_[top - 1], &index_[top], static_cast<std::size_t>(bottom - top));
  index_[bottom - 1] = reused;
  BlankRow(bottom, colour);
}

}  // namespace korvelt
