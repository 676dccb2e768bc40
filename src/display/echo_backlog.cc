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

bool EchoBacklog::Joins(const Start& here, int column, std::size_t size) {
  if (empty()) {
    if (column != 1 || !HasRoomFor(size)) return false;
    start_ = here;
    live_ = true;
    endsAtBottom_ = false;
    return true;
  }
  return JoinsLive(here.colour, size);
}

bool EchoBacklog::Passes(int row, int windowBottom, bool endLine) const {
  if (live_) return false;
  if (row >= start_.top && row <= start_.bottom) return false;
  return !(endLine && row == windowBottom);  // a line end that scrolls reaches it
}

bool EchoBacklog::ComesBackTo(int row, int column, int top, int bottom) {
  if (empty() || column != 1 || row != start_.bottom || top != start_.top ||
      bottom != start_.bottom) {
    return false;
  }
  if (EndRow() == 0) return false;
  live_ = true;
  return true;
}

int EchoBacklog::EndRow() const {
  // Every line moves the cursor down a row at least, or scrolls on the bottom row, and none
  // moves it up: lines enough to reach the bottom row end there.
  if (!endsAtBottom_)
    endsAtBottom_ = HoldsAtLeast(static_cast<std::size_t>(start_.bottom - start_.row));
  return endsAtBottom_ ? start_.bottom : 0;
}

void EchoBacklog::AddLines(std::string_view lines, std::size_t count) {
  if (lines.empty()) return;
  assert(count == static_cast<std::size_t>(std::ranges::count(lines, '\n')));
  // Every line moves the cursor down a row or scrolls, and none moves it up: after as many
  // lines as the window has rows the cursor is on its bottom row wherever they began, and as
  // many more scroll every row that was there out of the window.
  if (count >= 2 * static_cast<std::size_t>(start_.bottom - start_.top + 1)) {
    pieces_.clear();
    used_ = 0;
  }
  Add(lines, true, EchoShape::kUnknown);
}

void EchoBacklog::Clear() {
  pieces_.clear();
  used_ = 0;
  live_ = false;
}

bool EchoBacklog::HoldsAtLeast(std::size_t count) const {
  std::size_t found = 0;
  for (const Piece& piece : pieces_) {
    if (found >= count) return true;
    if (!piece.lines) {
      ++found;
      continue;
    }
    // Counted only as far as needed: a piece can hold thousands of lines.
    const char* data = DataOf(piece);
    for (const char* at = data; found < count;) {
      const auto* lf = static_cast<const char*>(
          std::memchr(at, '\n', piece.size - static_cast<std::size_t>(at - data)));
      if (lf == nullptr) break;
      ++found;
      at = lf + 1;
    }
  }
  return found >= count;
}

template <class Visit>
void EchoBacklog::VisitBackwards(Visit&& visit) const {
  for (std::size_t piece = pieces_.size(); piece-- > 0;) {
    const Piece& p = pieces_[piece];
    const char* data = DataOf(p);
    if (!p.lines) {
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
