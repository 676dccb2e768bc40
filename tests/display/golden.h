// Golden screens for tests of every layer: a screen is compared in the plain form (25 rows of
// UTF-8 glyphs, trailing blanks dropped), its colours as runs per row.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "display/cell_buffer.h"
#include "display/plain_screen.h"

namespace korvelt::golden {

/// The plain form of the screen whose 25 rows are given in UTF-8; trailing blanks are dropped.
inline std::string Screen(const std::vector<std::string>& rows) {
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(kScreenRows)) << "a screen has 25 rows";
  std::string out;
  for (std::string_view row : rows) {
    while (!row.empty() && row.back() == ' ') row.remove_suffix(1);
    out.append(row).push_back('\n');
  }
  return out;
}

/// The raw bytes of a row's cells, columns first to last.
inline std::string RowBytes(const CellBuffer& cells, int row, int first = 1,
                            int last = kScreenColumns) {
  std::string out;
  for (int column = first; column <= last; ++column) {
    out.push_back(static_cast<char>(cells.At(row, column).byte));
  }
  return out;
}

/// The raw bytes of a row without its trailing blanks.
inline std::string RowText(const CellBuffer& cells, int row) {
  std::string out = RowBytes(cells, row);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

/// A row's colours as runs of equal cells, "F:12 7:58 F:10": the foreground in hex, "/b" with
/// the background when that is not 0, and the run's length.
inline std::string ColourRuns(const CellBuffer& cells, int row) {
  std::string out;
  int column = 1;
  while (column <= kScreenColumns) {
    const Colour colour = cells.At(row, column).colour;
    int length = 0;
    while (column <= kScreenColumns && cells.At(row, column).colour == colour) {
      ++column;
      ++length;
    }
    char run[16];
    if ((colour >> 4) != 0) {
      std::snprintf(run, sizeof run, "%X/%d:%d", colour & 0x0F, colour >> 4, length);
    } else {
      std::snprintf(run, sizeof run, "%X:%d", colour & 0x0F, length);
    }
    if (!out.empty()) out.push_back(' ');
    out.append(run);
  }
  return out;
}

/// The rule of 0xC4 bytes as it shows, count glyphs long.
inline std::string Rule(int count = kScreenColumns) {
  std::string out;
  for (int i = 0; i < count; ++i) out.append("\xe2\x94\x80");
  return out;
}

/// The plain form of a screen whose first rows are given and whose other rows are blank.
inline std::string ScreenFromTop(std::vector<std::string> rows) {
  rows.resize(kScreenRows);
  return Screen(rows);
}

/// Row 22 of a run with the default call sign and route.
inline const std::string kDefaultStation =
    "Call: NOCALL                                                          BBS: @ NLD";
/// Row 24, the title line.
inline const std::string kTitle =
    "  KORVELT - converts message exports (bulletins) into FBB forward-import files";

/// What a run shows in the rows that change, around the frame's rows that do not.
struct RunRows {
  std::string status;                     // row 3
  std::vector<std::string> echo;          // rows 5-20 from the top; the rest blank
  std::string station = kDefaultStation;  // row 22
  std::string rule4 = Rule();             // row 4, unless a file name went over it
};

/// The plain form of a run's screen: blank rows 1, 2, 23 and 25, the rules on rows 4 and 21,
/// the station row 22 and the title on row 24, with the rows of `run`.
inline std::string RunScreen(const RunRows& run) {
  EXPECT_LE(run.echo.size(), 16u) << "the echo window has 16 rows";
  std::vector<std::string> rows = {"", "", run.status, run.rule4};
  rows.insert(rows.end(), run.echo.begin(), run.echo.end());
  rows.resize(20);
  rows.insert(rows.end(), {Rule(), run.station, "", kTitle, ""});
  return Screen(rows);
}

}  // namespace korvelt::golden
