// Lines echoed while nobody looks at the screen, kept as views of the caller's text until the
// console applies them. Of a long backlog only the last lines can still be seen, so the console
// reads it from its end backwards and applies the few lines that matter; the rest is skipped.
// Every line of a backlog is written with a line end from column 1 of the row the previous one
// left, none of them rings the bell or moves the cursor up, and all are in one window and colour.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "display/cell_buffer.h"

namespace korvelt {

class EchoBacklog {
 public:
  /// Where a line begins: a piece and the offset in it. The end of the backlog is the piece
  /// after the last one.
  struct Place {
    std::size_t piece = 0;
    std::size_t offset = 0;
  };

  /// So many pieces at most, so that a block of short lines that each come alone does not make
  /// the backlog grow: a full one is applied.
  static constexpr std::size_t kMaxPieces = 1024;

  EchoBacklog() { pieces_.reserve(kMaxPieces); }

  bool empty() const { return pieces_.empty(); }
  bool full() const { return pieces_.size() >= kMaxPieces; }
  int top() const { return top_; }
  int bottom() const { return bottom_; }
  int startRow() const { return startRow_; }
  Colour colour() const { return colour_; }
  Place end() const { return Place{pieces_.size(), 0}; }

  /// An empty backlog whose first line goes to column 1 of startRow in the window.
  void Start(int top, int bottom, int startRow, Colour colour) {
    pieces_.clear();
    top_ = top;
    bottom_ = bottom;
    startRow_ = startRow;
    colour_ = colour;
  }
  void Clear() { pieces_.clear(); }
  /// One line, without its line end.
  void AddLine(std::string_view line) { pieces_.push_back(Piece{line.data(), line.size(), false}); }
  /// Whole lines, each ended by CR LF and holding no other CR or LF.
  void AddLines(std::string_view lines) {
    if (!lines.empty()) pieces_.push_back(Piece{lines.data(), lines.size(), true});
  }

  /// True when the backlog holds at least count lines.
  bool HoldsAtLeast(std::size_t count) const;

  /// visit(line, place) for each line from the last to the first, while visit gives true.
  template <class Visit>
  void VisitBackwards(Visit&& visit) const {
    for (std::size_t piece = pieces_.size(); piece-- > 0;) {
      const Piece& p = pieces_[piece];
      if (!p.lines) {
        if (!visit(std::string_view(p.data, p.size), Place{piece, 0})) return;
        continue;
      }
      for (std::size_t end = p.size; end > 0;) {
        const std::size_t lineEnd = end - 2;  // at its CR
        const void* lf = lineEnd == 0 ? nullptr : memrchr(p.data, '\n', lineEnd);
        const std::size_t start = lf == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(lf) - p.data) + 1;
        if (!visit(std::string_view(p.data + start, lineEnd - start), Place{piece, start})) return;
        end = start;
      }
    }
  }

  /// visit(line) for each line from the one at `from` to the last.
  template <class Visit>
  void VisitFrom(Place from, Visit&& visit) const {
    for (std::size_t piece = from.piece; piece < pieces_.size(); ++piece) {
      const Piece& p = pieces_[piece];
      if (!p.lines) {
        visit(std::string_view(p.data, p.size));
        continue;
      }
      for (std::size_t at = piece == from.piece ? from.offset : 0; at < p.size;) {
        const auto* cr = static_cast<const char*>(std::memchr(p.data + at, '\r', p.size - at));
        const auto length = static_cast<std::size_t>(cr - (p.data + at));
        visit(std::string_view(p.data + at, length));
        at += length + 2;
      }
    }
  }

 private:
  struct Piece {
    const char* data;
    std::size_t size;
    bool lines;  // whole lines with CR LF; otherwise one line without a line end
  };

  std::vector<Piece> pieces_;
  int top_ = 1;
  int bottom_ = 1;
  int startRow_ = 1;
  Colour colour_ = kNormalColour;
};

}  // namespace korvelt
