#include "display/echo_backlog.h"

#include <algorithm>
#include <cassert>

#include "common/byte_lanes.h"
#include "common/byte_rules.h"
#include "display/ordinary_text.h"

namespace korvelt {
namespace {

bool AnyRingsOrMovesUp(std::string_view text) {
  return std::ranges::any_of(text, [](char byte) { return kRingsOrMovesUp.Contains(byte); });
}

// The shape of a quiet line that holds a byte below the blank.
EchoShape ShapeBelowBlank(std::string_view line) {
  if (line.size() > static_cast<std::size_t>(kScreenColumns)) return EchoShape::kByRules;
  if (!HasControlByte(line)) return EchoShape::kOneRow;  // bytes that show as glyphs
  char expanded[kExpandedRoom];
  return ExpandTabs(line, 1, expanded) >= 0 ? EchoShape::kTabbed : EchoShape::kByRules;
}

EchoShape ShapeWithoutBelowBlank(std::string_view line) {
  return line.size() <= static_cast<std::size_t>(kScreenColumns) ? EchoShape::kOneRow
                                                                 : EchoShape::kByRules;
}

bool FitsOneRow(EchoShape shape) {
  return shape == EchoShape::kOneRow || shape == EchoShape::kTabbed;
}

}  // namespace

bool RingsOrMovesUp(std::string_view text) {
  return HasByteBelowBlank(text) && AnyRingsOrMovesUp(text);
}

EchoShape FirstShapeOf(std::string_view line) {
  if (!HasByteBelowBlank(line)) return ShapeWithoutBelowBlank(line);
  return AnyRingsOrMovesUp(line) ? EchoShape::kAwkward : EchoShape::kBelowBlank;
}

EchoShape QuietShapeOf(std::string_view line, EchoShape known) {
  switch (known) {
    case EchoShape::kUnknown:
      return HasByteBelowBlank(line) ? ShapeBelowBlank(line) : ShapeWithoutBelowBlank(line);
    case EchoShape::kBelowBlank:
      return ShapeBelowBlank(line);
    default:
      return known;
  }
}

EchoBacklog::EchoBacklog() : bytes_(std::make_unique_for_overwrite<char[]>(kByteRoom)) {
  pieces_.reserve(kMaxPieces);
}

void EchoBacklog::AddLines(std::string_view lines, std::size_t count) {
  if (lines.empty()) return;
  assert(count == static_cast<std::size_t>(std::ranges::count(lines, '\n')));
  // Every line moves the cursor down a row or scrolls, and none moves it up: after as many
  // lines as the window has rows the cursor is on its bottom row wherever they began, and as
  // many more scroll every row that was there out of the window.
  if (count >= 2 * static_cast<std::size_t>(start_.bottom - start_.top + 1)) {
    const std::optional<std::uint64_t> kept = number();
    Clear();
    if (kept) SetNumber(*kept);
  }
  Add(lines, Piece::kLines, EchoShape::kUnknown);
}

void EchoBacklog::SetNumber(std::uint64_t number) {
  if (numberPiece_ == kNoPiece) {
    numberPiece_ = pieces_.size();
    Add(std::string_view(reinterpret_cast<const char*>(&number), sizeof number), Piece::kNumber,
        EchoShape::kUnknown);
    return;
  }
  assert(number >= *this->number());
  std::memcpy(bytes_.get() + pieces_[numberPiece_].offset, &number, sizeof number);
}

std::optional<std::uint64_t> EchoBacklog::number() const {
  if (numberPiece_ == kNoPiece) return std::nullopt;
  std::uint64_t number;
  std::memcpy(&number, DataOf(pieces_[numberPiece_]), sizeof number);
  return number;
}

void EchoBacklog::Clear() {
  pieces_.clear();
  used_ = 0;
  numberPiece_ = kNoPiece;
}

template <class Visit>
void EchoBacklog::VisitBackwards(Visit&& visit) const {
  for (std::size_t piece = pieces_.size(); piece-- > 0;) {
    const Piece& p = pieces_[piece];
    const char* data = DataOf(p);
    if (p.kind == Piece::kNumber) continue;
    if (p.kind == Piece::kLine) {
      const std::string_view line(data, p.size);
      if (!visit(Line{line, QuietShapeOf(line, p.shape)}, Place{piece, 0})) return;
      continue;
    }
    for (std::size_t end = p.size; end > 0;) {
      const std::size_t lineEnd = end - 2;  // at its CR
      const std::size_t lf = FindLast(std::string_view(data, lineEnd), '\n');
      const std::size_t start = lf == std::string_view::npos ? 0 : lf + 1;
      const std::string_view line(data + start, lineEnd - start);
      if (!visit(Line{line, QuietShapeOf(line, EchoShape::kUnknown)}, Place{piece, start})) return;
      end = start;
    }
  }
}

EchoBacklog::Plan EchoBacklog::MakePlan() const {
  Plan plan;
  const int height = start_.bottom - start_.top + 1;
  // The last run of `decisive` lines that each fit a row scrolls every row of the window: the
  // lines before it cannot be seen.
  const int decisive = 2 * height - 1;
  Line lastFirst[kScreenRows]{};  // the run's last height-1 lines, the last one first
  int run = 0;
  Place next{pieces_.size(), 0};  // where the line after the visited one begins
  Place afterRun = next;
  VisitBackwards([&](const Line& line, Place place) {
    if (FitsOneRow(line.shape)) {
      if (run == 0) afterRun = next;
      if (run < height - 1) lastFirst[run] = line;
      ++run;
    } else {
      run = 0;
    }
    next = place;
    return run < decisive;
  });
  if (run == decisive) {
    plan.scrolledPast = true;
    for (int i = 0; i < height - 1; ++i) plan.lastLines[i] = lastFirst[height - 2 - i];
    plan.from = afterRun;
  }
  return plan;
}

}  // namespace korvelt
