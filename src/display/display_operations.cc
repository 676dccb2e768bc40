/*
 * Lays out the run's text screen through cursor moves, colours and writes on a TextConsole. The
 * functions keep no state between calls, so the window, colour and cursor one leaves behind are
 * what the next finds. Status row 3 lies outside the echo window, so writers to it widen the
 * window first and narrow it afterwards. UpdateStatus wraps such a write so that echoing resumes
 * on its old row.
 */
#include "display/display_operations.h"

#include <cassert>
#include <charconv>
#include <string>

namespace korvelt {
namespace {

constexpr std::string_view kTitle =
    "  KORVELT - converts message exports (bulletins) into FBB forward-import files  ";
// A longer title would wrap on its row and scroll the frame away.
static_assert(kTitle.size() == kScreenColumns);

constexpr int kRuleRow = 4;
constexpr int kLowerRuleRow = 21;
constexpr int kStationRow = 22;
constexpr int kTitleRow = 24;
constexpr int kRouteColumn = 71;
constexpr int kFileNameColumn = 69;

// 0xC4 is the code-page-437 horizontal box-drawing line.
const std::string kRule(kScreenColumns, '\xC4');

constexpr std::string_view kBulletinLabel = "Bulletinnr:";
// A 64-bit number has at most 20 digits, so with its two blanks it takes up to 22 of these.
constexpr std::size_t kNumberRoom = 24;

// A blank, the digits and a blank.
std::string_view BulletinNumberText(std::uint64_t bulletinNumber, char (&out)[kNumberRoom]) {
  out[0] = ' ';
  char* end = std::to_chars(out + 1, out + kNumberRoom - 1, bulletinNumber).ptr;
  *end++ = ' ';
  // The view points into the caller's buffer, which must outlive it; 1234 gives six characters,
  // blanks included.
  return std::string_view(out, static_cast<std::size_t>(end - out));
}

// The display asks only for positions inside the window in force, so a refusal is a fault here.
void PlaceCursor(TextConsole& console, int row, int column) {
  // The move stays outside the assert, which vanishes under NDEBUG and would take the move with
  // it.
  [[maybe_unused]] const bool placed = console.MoveCursor(row, column);
  assert(placed);
}

}  // namespace

const std::string_view kTitleLine = kTitle;

void DrawFrame(TextConsole& console, std::string_view callSign, std::string_view routeSuffix) {
  console.ClearTextWindow();
  // The rules go first, while the colour is still the normal one.
  PlaceCursor(console, kRuleRow, 1);
  console.WriteText(kRule, kNoLineEnd);
  PlaceCursor(console, kLowerRuleRow, 1);
  console.WriteText(kRule, kNoLineEnd);
  console.SetColour(kHighlightForeground);
  PlaceCursor(console, kTitleRow, 1);
  console.WriteText(kTitleLine, kNoLineEnd);
  PlaceCursor(console, kStationRow, 1);
  console.WriteText("Call: ", kNoLineEnd);
  console.WriteText(callSign, kLineEnd);
  PlaceCursor(console, kStationRow, kRouteColumn);
  console.WriteText("BBS:", kNoLineEnd);
  // The label ends in column 74 and the default text in column 80; a suffix over six characters
  // would pass the row's end.
  console.WriteText(routeSuffix.empty() ? std::string_view(" Local") : routeSuffix, kNoLineEnd);
}

void ShowFileName(TextConsole& console, std::string_view fileNumberText) {
  console.SetTextWindow(kFullTop, kFullBottom);
  console.SetColour(kHighlightForeground);
  PlaceCursor(console, kStatusRow, kFileNameColumn);
  // A two-digit number makes 12 characters, which fill columns 69 to 80 exactly.
  std::string name = "IMPORT";
  name.append(fileNumberText).append(".FBB");
  console.WriteText(name, kNoLineEnd);
  console.SetTextWindow(kEchoTop, kEchoBottom);
}

void ShowBulletinNumber(TextConsole& console, std::uint64_t bulletinNumber) {
  console.SetTextWindow(kFullTop, kFullBottom);
  console.SetColour(kHighlightForeground);
  PlaceCursor(console, kStatusRow, 1);
  console.WriteText(kBulletinLabel, kNoLineEnd);
  char number[kNumberRoom];
  console.WriteText(BulletinNumberText(bulletinNumber, number), kLineEnd);
  console.SetColour(kNormalForeground);
  console.SetTextWindow(kEchoTop, kEchoBottom);
}

bool UpdateStatus(TextConsole& console, std::uint64_t bulletinNumber) {
  // Read before the status write moves the cursor. The column is not kept, so this belongs between
  // whole lines.
  const int row = SaveEchoRow(console);
  ShowBulletinNumber(console, bulletinNumber);
  return RestoreEchoRow(console, row);
}

int SaveEchoRow(const TextConsole& console) { return console.NextByteRow(); }

bool RestoreEchoRow(TextConsole& console, int row) { return console.MoveCursor(row, 1); }

void ClearWindow(TextConsole& console) {
  console.SetColour(kNormalForeground, kBackground);
  console.ClearTextWindow();
}

}  // namespace korvelt
