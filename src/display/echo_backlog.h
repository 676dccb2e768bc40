// The echo's rules for keeping lines back while nobody looks at the screen. Every line of a
// backlog goes with a line end from column 1 of the row the line before it left, none rings the
// bell or moves the cursor up, and all are in one window and colour; so, of a long backlog, only
// the last lines can still be seen, and it is read from its end backwards to find them. The
// backlog copies the lines into a buffer of its own, so what it keeps needs nothing of the
// caller; a full buffer is applied.
//
// The console asks the backlog at a few marked points: whether a line may join it, whether a
// write may pass it, whether a move of the cursor comes back to where its lines leave it, and
// which row its lines leave the cursor on; when somebody looks, the console applies it, writing
// the lines that MakePlan() names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "display/cell_buffer.h"

namespace korvelt {

/// How a line shows when echoed, as far as its bytes have been looked at. Each question is
/// asked once: the rest only of the lines that can still be seen when the backlog is applied.
enum class EchoShape : std::uint8_t {
  kUnknown,     // not looked at yet; its giver knows it rings and moves up nothing
  kBelowBlank,  // holds a byte below the blank, none that rings or moves up; the rest unknown
  kOneRow,      // fits a row and holds no control byte: its bytes are its cells
  kTabbed,      // fits a row from column 1 once its tabs are expanded, its only control bytes
  kByRules,     // longer than a row, or other control bytes: byte by byte; moves nothing up
  kAwkward,     // rings the bell or moves the cursor up or home: never kept back
};

/// True when the text holds a byte of kRingsOrMovesUp: the bell, or a byte that moves the
/// cursor up or home.
bool RingsOrMovesUp(std::string_view text);
/// What a first look at a line tells: kAwkward, kBelowBlank, kOneRow or kByRules.
EchoShape FirstShapeOf(std::string_view line);
/// The whole shape of a line that rings and moves up nothing, from what is known of it.
EchoShape QuietShapeOf(std::string_view line, EchoShape known);

class EchoBacklog {
 public:
  struct Line {
    std::string_view text;
    EchoShape shape;
  };
  /// Where a line begins: a piece and the offset in it.
  struct Place {
    std::size_t piece = 0;
    std::size_t offset = 0;
  };
  /// Where the first line went and how it looked: the rest follow it.
  struct Start {
    int top = 1;
    int bottom = 1;
    int row = 1;
    Colour colour = kNormalColour;
  };
  /// What applying the backlog writes. When the lines have scrolled every row of the window,
  /// the rows above its bottom one show lastLines (those lines each fit a row) and the bottom
  /// one waits blank; then the lines from `from` on follow, each by the console's rules.
  struct Plan {
    bool scrolledPast = false;
    Line lastLines[kScreenRows]{};
    Place from;
  };

  /// So many pieces and bytes at most, so that the backlog does not grow: a full one is
  /// applied. The bytes take any one line, and the lines of many bulletins between frames.
  static constexpr std::size_t kMaxPieces = 1024;
  static constexpr std::size_t kByteRoom = std::size_t{256} << 10;

  EchoBacklog();

  bool empty() const { return pieces_.empty(); }
  /// True while the cursor stands where the lines leave it. The console's own cursor then
  /// still stands where they began, so the console applies the backlog before it needs it.
  bool live() const { return live_; }
  const Start& start() const { return start_; }

  // The console's marked points.

  /// Whether size bytes of lines written from the cursor with a line end may join: when the
  /// cursor stands where the lines leave it, in their colour, and there is room; an empty
  /// backlog begins here when the cursor is in column 1.
  bool Joins(const Start& here, int column, std::size_t size);
  /// Joins for a backlog that is live: lines in the colour join it while there is room.
  bool JoinsLive(Colour colour, std::size_t size) const {
    return live_ && colour == start_.colour && HasRoomFor(size);
  }
  bool HasRoomFor(std::size_t size) const {
    return pieces_.size() < kMaxPieces && size <= kByteRoom - used_;
  }
  /// Whether a text that fits the rest of the cursor's row in one piece, written there (with a
  /// line end when endLine), changes no row of the backlog's window: then the backlog may stay.
  bool Passes(int row, int windowBottom, bool endLine) const;
  /// Whether a move of the cursor to column 1 of the row, in the window top..bottom, comes back
  /// to where the lines leave it; the backlog is live again then.
  bool ComesBackTo(int row, int column, int top, int bottom);
  /// The cursor has left where the lines left it (the window changed).
  void CursorLeft() { live_ = false; }
  /// The row the lines leave the cursor on (column 1), when that is known without applying
  /// them; 0 otherwise.
  int EndRow() const;

  /// One line without its line end, for which there is room.
  void AddLine(std::string_view line, EchoShape shape) { Add(line, false, shape); }
  /// count whole lines, each ended by CR LF and holding no other CR or LF and nothing that
  /// rings or moves up, for which there is room. As many as twice the window's rows leave
  /// nothing of what came before them to be seen: that is dropped.
  void AddLines(std::string_view lines, std::size_t count);

  /// What applying writes, read from the end.
  Plan MakePlan() const;
  /// visit(line) for each line from the one at `from` to the last; a line that MakePlan did
  /// not need comes with the shape it was given (kUnknown for the lines of a run).
  template <class Visit>
  void VisitFrom(Place from, Visit&& visit) const;
  /// Empty again, applied.
  void Clear();

 private:
  struct Piece {
    std::uint32_t offset;  // of its bytes in bytes_
    std::uint32_t size;
    bool lines;       // whole lines with CR LF; otherwise one line without a line end
    EchoShape shape;  // of the one line; kUnknown for whole lines
  };

  void Add(std::string_view text, bool lines, EchoShape shape) {
    if (!text.empty()) std::memcpy(bytes_.get() + used_, text.data(), text.size());
    pieces_.push_back(Piece{.offset = static_cast<std::uint32_t>(used_),
                            .size = static_cast<std::uint32_t>(text.size()),
                            .lines = lines,
                            .shape = shape});
    used_ += text.size();
  }
  const char* DataOf(const Piece& piece) const { return bytes_.get() + piece.offset; }

  /// visit(line, place) for each line from the last to the first, while visit gives true.
  template <class Visit>
  void VisitBackwards(Visit&& visit) const;
  /// True when the backlog holds at least count lines.
  bool HoldsAtLeast(std::size_t count) const;
  std::vector<Piece> pieces_;
  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
  Start start_;
  bool live_ = false;
  // A cache: once the lines are known to reach the bottom row they do for good, and finding
  // that out counts lines.
  mutable bool endsAtBottom_ = false;
};

template <class Visit>
void EchoBacklog::VisitFrom(Place from, Visit&& visit) const {
  for (std::size_t piece = from.piece; piece < pieces_.size(); ++piece) {
    const Piece& p = pieces_[piece];
    const char* data = DataOf(p);
    if (!p.lines) {
      visit(Line{std::string_view(data, p.size), p.shape});
      continue;
    }
    for (std::size_t at = piece == from.piece ? from.offset : 0; at < p.size;) {
      const auto* cr = static_cast<const char*>(std::memchr(data + at, '\r', p.size - at));
      const std::string_view line(data + at, static_cast<std::size_t>(cr - (data + at)));
      visit(Line{line, EchoShape::kUnknown});
      at += line.size() + 2;
    }
  }
}

}  // namespace korvelt
