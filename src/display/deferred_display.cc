// While something waits the console stands where the first line of the backlog goes: every
// other write settles first, so nothing moves it meanwhile.
#include "display/deferred_display.h"

#include <algorithm>
#include <cassert>

#include "display/display_operations.h"

namespace korvelt {

void DeferredDisplay::EchoQuietLine(std::string_view line) {
  assert(!RingsOrMovesUp(line));
  if (Joins(line.size())) {
    backlog_.AddLine(line, EchoShape::kUnknown);
    return;
  }
  WriteNow(line);
}

void DeferredDisplay::EchoLines(std::string_view lines, std::size_t count) {
  assert(lines.empty() || lines.ends_with("\r\n"));
  assert(!RingsOrMovesUp(lines));
  if (lines.empty()) return;
  // More than the backlog holds goes in as pieces of whole lines that it does; a line is never
  // longer than a piece.
  while (lines.size() > EchoBacklog::kByteRoom) {
    const std::string_view piece =
        lines.substr(0, lines.substr(0, EchoBacklog::kByteRoom).rfind('\n') + 1);
    const auto pieceLines = static_cast<std::size_t>(std::ranges::count(piece, '\n'));
    EchoLines(piece, pieceLines);
    lines.remove_prefix(piece.size());
    count -= pieceLines;
  }
  if (Joins(lines.size())) {
    backlog_.AddLines(lines, count);
    return;
  }
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t cr = lines.find('\r', at);
    WriteNow(lines.substr(at, cr - at));
    at = cr + 2;
  }
}

bool DeferredDisplay::UpdateStatus(std::uint64_t bulletinNumber) {
  if (HoldsNumber(bulletinNumber)) {
    backlog_.SetNumber(bulletinNumber);
    return true;
  }
  Settle();
  return korvelt::UpdateStatus(console_, bulletinNumber);
}

bool DeferredDisplay::JoinsAfresh(std::size_t size) {
  Settle();
  if (console_.streaming() || console_.cursorColumn() != 1 || !backlog_.HasRoomFor(size)) {
    return false;
  }
  backlog_.Begin({console_.windowTop(), console_.windowBottom(), console_.cursorRow(),
                  console_.colour()});
  return true;
}

bool DeferredDisplay::HoldsNumber(std::uint64_t bulletinNumber) {
  // The update writes the status row, outside the echo window, and gives back the window, the
  // colour and the cursor as it found them, when it finds the echo window in the normal colour
  // with the next line to go to column 1; a larger number covers a smaller one.
  if (backlog_.empty()) {
    if (console_.streaming() || console_.cursorColumn() != 1 ||
        console_.windowTop() != kEchoTop || console_.windowBottom() != kEchoBottom ||
        ForegroundOf(console_.colour()) != kNormalForeground) {
      return false;
    }
    backlog_.Begin({kEchoTop, kEchoBottom, console_.cursorRow(), console_.colour()});
    return true;
  }
  const EchoBacklog::Start& lines = backlog_.start();
  if (lines.top != kEchoTop || lines.bottom != kEchoBottom ||
      ForegroundOf(lines.colour) != kNormalForeground) {
    return false;
  }
  if (const auto held = backlog_.number()) return bulletinNumber >= *held;
  return backlog_.HasRoomFor(sizeof bulletinNumber);
}

void DeferredDisplay::WriteNow(std::string_view line) {
  Settle();
  korvelt::EchoLine(console_, line);
}

void DeferredDisplay::Apply() {
  const EchoBacklog::Plan plan = backlog_.MakePlan();
  if (plan.scrolledPast) {
    // As many line ends on the bottom row as the window has rows scroll every row out; the
    // last lines, each on a row of its own, come in with the last of them.
    const EchoBacklog::Start& start = backlog_.start();
    [[maybe_unused]] const bool placed = console_.MoveCursor(start.bottom, 1);
    assert(placed);
    console_.WriteText({}, kLineEnd);
    for (int i = 0; i < start.bottom - start.top; ++i) {
      korvelt::EchoLine(console_, plan.lastLines[i].text);
    }
  }
  backlog_.VisitFrom(plan.from, [this](const EchoBacklog::Line& line) {
    korvelt::EchoLine(console_, line.text);
  });
  if (const auto number = backlog_.number()) (void)korvelt::UpdateStatus(console_, *number);
  backlog_.Clear();
}

}  // namespace korvelt
