// What the run's display keeps back while nobody looks at the screen: echoed lines, and the
// number of the last status update. Every line of a backlog goes with a line end from column 1
// of the row the line before it left, none rings the bell or moves the cursor up, and all are
// in one window and colour; so, of a long backlog, only the last lines can still be seen, and
// it is read from its end backwards to find them. The status row lies outside that window and
// a larger number covers a smaller one, so only the last number is kept, and it is made after
// the lines. The backlog copies what it keeps into a buffer of its own; when the buffer or the
// count of pieces is full, the display applies it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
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
  /// Where the first line goes and how it looks: the rest follow it.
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

  /// So many pieces and bytes at most, so that the backlog does not grow. The bytes take any
  /// one line, and the lines of many bulletins between frames.
  static constexpr std::size_t kMaxPieces = 1024;
  static constexpr std::size_t kByteRoom = std::size_t{256} << 10;

  EchoBacklog();

  bool empty() const { return pieces_.empty(); }
  const Start& start() const { return start_; }
  /// Room for size more bytes of lines and a piece.
  bool HasRoomFor(std::size_t size) const {
    return pieces_.size() < kMaxPieces && size <= kByteRoom - used_;
  }
  /// Begins an empty backlog where its first line will go.
  void Begin(const Start& start) { start_ = start; }

  /// One line without its line end, for which there is room.
  void AddLine(std::string_view line, EchoShape shape) { Add(line, Piece::kLine, shape); }
  /// count whole lines, each ended by CR LF and holding no other CR or LF and nothing that
  /// rings or moves up, for which there is room. As many as twice the window's rows leave
  /// nothing of the lines before them to be seen: those are dropped.
  void AddLines(std::string_view lines, std::size_t count);
  /// The status row's number, when none is kept or it is not smaller than the one kept.
  void SetNumber(std::uint64_t number);
  /// The number kept, if any.
  std::optional<std::uint64_t> number() const;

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
    enum Kind : std::uint8_t {
      kLine,    // one line without a line end
      kLines,   // whole lines with CR LF
      kNumber,  // the status row's number, its bytes
    };
    std::uint32_t offset;  // of its bytes in bytes_
    std::uint32_t size;
    Kind kind;
    EchoShape shape;  // of the one line; kUnknown otherwise
  };
  static constexpr std::size_t kNoPiece = ~std::size_t{0};

  void Add(std::string_view bytes, Piece::Kind kind, EchoShape shape) {
    if (!bytes.empty()) std::memcpy(bytes_.get() + used_, bytes.data(), bytes.size());
    pieces_.push_back(Piece{.offset = static_cast<std::uint32_t>(used_),
                            .size = static_cast<std::uint32_t>(bytes.size()),
                            .kind = kind,
                            .shape = shape});
    used_ += bytes.size();
  }
  const char* DataOf(const Piece& piece) const { return bytes_.get() + piece.offset; }

  /// visit(line, place) for each line from the last to the first, while visit gives true.
  template <class Visit>
  void VisitBackwards(Visit&& visit) const;

  std::vector<Piece> pieces_;
  std::unique_ptr<char[]> bytes_;
  std::size_t used_ = 0;
  std::size_t numberPiece_ = kNoPiece;
  Start start_;
};

template <class Visit>
void EchoBacklog::VisitFrom(Place from, Visit&& visit) const {
  for (std::size_t piece = from.piece; piece < pieces_.size(); ++piece) {
    const Piece& p = pieces_[piece];
    const char* data = DataOf(p);
    if (p.kind == Piece::kLine) {
      visit(Line{std::string_view(data, p.size), p.shape});
      continue;
    }
    if (p.kind != Piece::kLines) continue;
    for (std::size_t at = piece == from.piece ? from.offset : 0; at < p.size;) {
      const auto* cr = static_cast<const char*>(std::memchr(data + at, '\r', p.size - at));
      const std::string_view line(data + at, static_cast<std::size_t>(cr - (data + at)));
      visit(Line{line, EchoShape::kUnknown});
      at += line.size() + 2;
    }
  }
}

}  // namespace korvelt
