// The screen layout of a run, as plain operations over the console: the frame (rules on rows 4
// and 21, call sign and route on row 22, the title on row 24), the status row 3, and the echo
// window, rows 5-20, that shows every line written to an import file.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/text_console.h"

namespace korvelt {

inline constexpr int kStatusRow = 3;
inline constexpr int kEchoTop = 5;
inline constexpr int kEchoBottom = 20;
inline constexpr int kFullTop = 1;
inline constexpr int kFullBottom = 24;

/// Exactly 80 characters, no control bytes.
extern const std::string_view kTitleLine;

/// Clears rows 1-25 and draws the rules, call sign, route and title; leaves 15 on 0 and the
/// cursor in the pending-wrap state after row 22.
void DrawFrame(TextConsole& console, std::string_view callSign, std::string_view routeSuffix);
/// "IMPORT" + fileNumberText + ".FBB" at row 3, column 69; leaves the echo window active.
void ShowFileName(TextConsole& console, std::string_view fileNumberText);
/// "Bulletinnr:" and " <number> " on row 3; leaves the echo window active in 7 on 0.
void ShowBulletinNumber(TextConsole& console, std::uint64_t bulletinNumber);
/// The row the next echoed text would go to.
int SaveEchoRow(const TextConsole& console);
/// Cursor to column 1 of the row; false, keeping the cursor, when the row is outside the window.
[[nodiscard]] bool RestoreEchoRow(TextConsole& console, int row);
/// The status update before a bulletin: SaveEchoRow, ShowBulletinNumber, then RestoreEchoRow
/// of the saved row, whose result it gives.
[[nodiscard]] bool UpdateStatus(TextConsole& console, std::uint64_t bulletinNumber);
/// The line and a line end at the cursor, inside the echo window.
inline void EchoLine(TextConsole& console, std::string_view line) {
  console.WriteText(line, kLineEnd);
}
/// 7 on 0, then the current window and row 25 cleared, cursor to the window's top row.
void ClearWindow(TextConsole& console);

}  // namespace korvelt
