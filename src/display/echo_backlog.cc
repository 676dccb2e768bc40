#include "display/echo_backlog.h"

namespace korvelt {

bool EchoBacklog::HoldsAtLeast(std::size_t count) const {
  std::size_t found = 0;
  for (const Piece& piece : pieces_) {
    if (found >= count) return true;
    if (!piece.lines) {
      ++found;
      continue;
    }
    // Counted only as far as needed: a piece can hold thousands of lines.
    for (const char* at = piece.data; found < count;) {
      const auto* lf = static_cast<const char*>(std::memchr(at, '\n', piece.size - (at - piece.data)));
      if (lf == nullptr) break;
      ++found;
      at = lf + 1;
    }
  }
  return found >= count;
}

}  // namespace korvelt
