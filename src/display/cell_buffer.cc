#include "display/cell_buffer.h"

#include <algorithm>

namespace korvelt {

CellBuffer::CellBuffer() {
  for (int i = 0; i < kScreenRows; ++i) index_[i] = static_cast<std::uint8_t>(i);
}

void CellBuffer::BlankRow(int row, Colour colour) {
  Cell* cells = MutableRow(row);
  std::fill(cells, cells + kScreenColumns, Cell{' ', colour});
}

void CellBuffer::ScrollUp(int top, int bottom, Colour colour) {
  std::rotate(index_.begin() + (top - 1), index_.begin() + top, index_.begin() + bottom);
  BlankRow(bottom, colour);
}

}  // namespace korvelt
