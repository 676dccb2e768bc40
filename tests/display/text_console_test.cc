/*
 * Checks how TextConsole turns bytes into cells, cursor moves and scrolling within a text window,
 * and what it hands to its listener while it streams. The fixed tests mostly fill the screen with
 * a different letter in each row, place the cursor, write a text and compare rows, cursor and
 * events. The last test feeds random steps to the console and to a ReferenceConsole side by side
 * and demands equal state after each one. Column 81 stands throughout for the pending wrap: column
 * 80 has been written, but the cursor has not yet gone to the next row.
 */
#include "display/text_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "display/plain_screen.h"
#include "golden.h"
#include "support/reference_console.h"

namespace korvelt {
namespace {

using golden::RowText;

// What the console handed on while it streamed: "T:<bytes>", "L" for a line end, "B" for a bell.
class EventListener : public ConsoleListener {
 public:
  void StreamText(std::string_view bytes) override { events.push_back("T:" + std::string(bytes)); }
  void StreamLineEnd() override { events.push_back("L"); }
  void Bell() override { events.push_back("B"); }

  std::vector<std::string> events;
};

std::string Repeat(char byte, int count) {
  return std::string(static_cast<std::size_t>(count), byte);
}

class TextConsoleTest : public ::testing::Test {
 protected:
  // A test that assigns a new console to console_ and wants events has to set the listener again.
  TextConsoleTest() { console_.SetListener(&listener_); }

  // Row r holds 80 times the letter 'A' + r - 1, so any move of a row shows.
  void FillScreen() {
    // MoveCursor refuses rows outside the window, so the window must span the screen before the
    // rows are filled.
    console_.SetTextWindow(1, kScreenRows);
    for (int row = 1; row <= kScreenRows; ++row) {
      ASSERT_TRUE(console_.MoveCursor(row, 1));
      // Eighty bytes from column 1 end in the pending wrap, so filling row 25 scrolls nothing.
      console_.WriteText(Repeat(static_cast<char>('A' + row - 1), kScreenColumns), kNoLineEnd);
    }
  }

  // Column 81 is reached by writing column 80 again with the byte it holds.
  void PlaceCursor(int row, int column) {
    // MoveCursor refuses column 81, so the cursor goes to column 80 first and a write takes it the
    // last step.
    ASSERT_TRUE(console_.MoveCursor(row, std::min(column, kScreenColumns)));
    if (column > kScreenColumns) {
      console_.WriteText(std::string(1, static_cast<char>(console_.cells().At(row, 80).byte)),
                         false);
    }
    ASSERT_EQ(console_.cursorColumn(), column);
    // Writing the byte in column 80 may have been streamed; the tests want only the events of
    // their own text.
    listener_.events.clear();
  }

  // Blanks at the end of the row are left out, so a blank row gives an empty string, while leading
  // blanks stay.
  std::string Row(int row) const { return RowText(console_.cells(), row); }
  std::string Screen() const { return RenderPlainScreen(console_.cells()); }

  TextConsole console_;
  EventListener listener_;
};

// A text longer than the columns left (81 less the cursor column) starts on the next row. From
// column 41 there are 40 left, so 40 letters stay and 41 move down. From column 1 a break would
// gain nothing, so 100 letters simply run on into the next row. An empty text never breaks, not
// even in the pending wrap, and a line end there moves down one row, not two.
TEST_F(TextConsoleTest, FitRuleBreaksBeforeATextThatWouldNotFitItsRow) {
  struct Case {
    int column;  // 81: pending wrap after an 'a' in column 80
    std::string text;
    bool endLine;
    std::string row10, row11, row12;
    int cursorRow, cursorColumn;
  };
  const std::string a80 = Repeat('a', 80);
  const std::string lastA = Repeat(' ', 79) + "a";
  const Case cases[] = {
      {1, a80, false, a80, "", "", 10, 81},
      {1, a80, true, a80, "", "", 11, 1},
      {1, a80 + "b", false, a80, "b", "", 11, 2},
      {1, a80 + "b", true, a80, "b", "", 12, 1},
      {41, Repeat('a', 40), false, Repeat(' ', 40) + Repeat('a', 40), "", "", 10, 81},
      {41, Repeat('a', 41), false, "", Repeat('a', 41), "", 11, 42},
      {1, Repeat('a', 100), false, a80, Repeat('a', 20), "", 11, 21},
      {2, Repeat('a', 100), false, "", a80, Repeat('a', 20), 12, 21},
      {81, "b", false, lastA, "b", "", 11, 2},
      {81, "", true, lastA, "", "", 11, 1},
      {81, "", false, lastA, "", "", 10, 81},
      {10, "", false, "", "", "", 10, 10},
      // Control bytes count towards the length although they take no column.
      {75, "abc\a\a\a", false, Repeat(' ', 74) + "abc", "", "", 10, 78},
      {75, "abc\a\a\a\a", false, "", "abc", "", 11, 4},
      {80, "\x1c\x1c", false, "", "", "", 11, 3},
      // In the pending-wrap state no column is left, so even a lone cursor byte breaks first.
      {81, "\x1c", false, lastA, "", "", 11, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + ", " + std::to_string(c.text.size()) +
                 " bytes, endLine " + std::to_string(c.endLine));
    // A new console for each case, so that neither cells nor cursor carry over.
    console_ = TextConsole();
    if (c.column > kScreenColumns) {
      ASSERT_TRUE(console_.MoveCursor(10, 80));
      console_.WriteText("a", kNoLineEnd);
    } else {
      ASSERT_TRUE(console_.MoveCursor(10, c.column));
    }
    console_.WriteText(c.text, c.endLine);
    EXPECT_EQ(Row(10), c.row10);
    EXPECT_EQ(Row(11), c.row11);
    EXPECT_EQ(Row(12), c.row12);
    EXPECT_EQ(console_.cursorRow(), c.cursorRow);
    EXPECT_EQ(console_.cursorColumn(), c.cursorColumn);
  }
}

// Stops lie at columns 9, 17 and so on up to 73, then 81. From column 8 a tab writes one blank,
// from column 9 eight. From 73 or later it fills the row and leaves the wrap pending; from 81 it
// wraps first and blanks columns 1 to 8 of the next row.
TEST_F(TextConsoleTest, TabWritesBlanksToTheNextStop) {
  struct Case {
    int column;
    int row, stop;  // where the cursor ends
  };
  const Case cases[] = {{1, 10, 9},   {2, 10, 9},   {8, 10, 9},   {9, 10, 17},
                        {72, 10, 73}, {73, 10, 81}, {80, 10, 81}, {81, 11, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE("from column " + std::to_string(c.column));
    FillScreen();
    console_.SetColour(15);
    PlaceCursor(10, c.column);
    console_.WriteText("\t", kNoLineEnd);
    EXPECT_EQ(console_.cursorRow(), c.row);
    EXPECT_EQ(console_.cursorColumn(), c.stop);
    // When the tab wrapped, the blanks begin in column 1 of the new row and not at the starting
    // column.
    const int first = c.row == 10 ? c.column : 1;
    const auto cells = console_.cells().Row(c.row);
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool blanked = column >= first && column < c.stop;
      // Cells that are not blanked must still hold the row's fill letter, J in row 10 and K in row
      // 11.
      EXPECT_EQ(cells[column - 1].byte, blanked ? ' ' : 'A' + c.row - 1) << "column " << column;
      if (blanked) {
        EXPECT_EQ(cells[column - 1].colour, kHighlightColour) << "column " << column;
      }
    }
    if (c.row == 11) {
      EXPECT_EQ(Row(10), Repeat('J', 80));
    }
    // The next fill must be in the normal colour, or the colour check would pass even if the tab
    // left the colour alone.
    console_.SetColour(7);
  }
}

TEST_F(TextConsoleTest, TextAfterALeadingTabStartsInColumnNine) {
  console_.WriteText("\tX", kLineEnd);
  EXPECT_EQ(Row(1), "        X");
  EXPECT_EQ(console_.cursorRow(), 2);
}

// A step right from column 80 goes to column 1 of the next row, and a step left from column 1 goes
// to column 80 of the row above. At the window's last or first row these steps do nothing instead
// of scrolling. Moves up and down keep the column, even the pending wrap, and a step left from
// there goes to column 80.
TEST_F(TextConsoleTest, CursorBytesStopAtTheWindowEdges) {
  struct Case {
    char byte;
    int row, column;
    int endRow, endColumn;
  };
  // The window is rows 5-20. Column 81, the pending-wrap state, is reached inside the text (a
  // text written there would first break by the fit rule): the row's own 80 letters go first.
  const Case cases[] = {
      {'\x07', 12, 30, 12, 30}, {'\x07', 12, 81, 12, 81}, {'\x0b', 12, 30, 5, 1},
      {'\x0b', 20, 81, 5, 1},   {'\x1c', 12, 30, 12, 31}, {'\x1c', 12, 80, 13, 1},
      {'\x1c', 12, 81, 13, 1},  {'\x1c', 20, 80, 20, 80}, {'\x1c', 20, 81, 20, 81},
      {'\x1d', 12, 30, 12, 29}, {'\x1d', 12, 1, 11, 80},  {'\x1d', 5, 1, 5, 1},
      {'\x1d', 12, 81, 12, 80}, {'\x1e', 12, 30, 11, 30}, {'\x1e', 5, 30, 5, 30},
      {'\x1e', 12, 81, 11, 81}, {'\x1e', 5, 81, 5, 81},   {'\x1f', 12, 30, 13, 30},
      {'\x1f', 20, 30, 20, 30}, {'\x1f', 19, 81, 20, 81}, {'\x1f', 20, 81, 20, 81},
  };
  // Filled once for all cases, since none of these bytes may change a cell.
  FillScreen();
  const std::string before = Screen();
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte) + " at " + std::to_string(c.row) + "," +
                 std::to_string(c.column));
    console_.SetTextWindow(5, 20);
    const bool pending = c.column > kScreenColumns;
    PlaceCursor(c.row, pending ? 1 : c.column);
    // From column 1 the 81 bytes do not break first, so the 80 letters land on themselves and the
    // last byte meets the pending wrap.
    const std::string ownRow = pending ? Repeat(static_cast<char>('A' + c.row - 1), 80) : "";
    console_.WriteText(ownRow + c.byte, kNoLineEnd);
    EXPECT_EQ(console_.cursorRow(), c.endRow);
    EXPECT_EQ(console_.cursorColumn(), c.endColumn);
    EXPECT_EQ(Screen(), before);
    std::vector<std::string> expected;
    if (pending) expected.push_back("T:" + ownRow);
    // The bell is the only one of these bytes that reaches the listener.
    if (c.byte == '\x07') expected.push_back("B");
    EXPECT_EQ(listener_.events, expected);
  }
}

// LF, CR and the endLine flag must act alike: column 1 of the next row, or a scroll when the
// cursor is on the window's last row.
TEST_F(TextConsoleTest, LineEndsScrollOnlyTheWindowAtItsBottomRow) {
  struct Case {
    const char* name;
    std::string text;
    bool endLine;
  };
  const Case cases[] = {{"LF", "\n", false}, {"CR", "\r", false}, {"endLine", "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillScreen();
    console_.SetTextWindow(5, 20);
    PlaceCursor(12, 30);
    console_.WriteText(c.text, c.endLine);
    EXPECT_EQ(console_.cursorRow(), 13);
    EXPECT_EQ(console_.cursorColumn(), 1);
    EXPECT_EQ(Row(12), Repeat('L', 80)) << "a line end clears nothing";

    PlaceCursor(20, 30);
    console_.SetColour(15);
    console_.WriteText(c.text, c.endLine);
    EXPECT_EQ(console_.cursorRow(), 20);
    EXPECT_EQ(console_.cursorColumn(), 1);
    EXPECT_EQ(Row(4), Repeat('D', 80));
    // Rows 5 to 20 move up by one: row 5 gets the F of row 6, row 19 the T of row 20, and row 20
    // becomes blank in the current colour. Rows 4 and 21 lie outside the window and stay.
    EXPECT_EQ(Row(5), Repeat('F', 80));
    EXPECT_EQ(Row(19), Repeat('T', 80));
    EXPECT_EQ(Row(20), "");
    EXPECT_EQ(golden::ColourRuns(console_.cells(), 20), "F:80");
    EXPECT_EQ(Row(21), Repeat('U', 80));
    // Otherwise the next case would fill the screen in colour 15, and the check of the scrolled
    // row's colour would prove nothing.
    console_.SetColour(7);
  }
}

TEST_F(TextConsoleTest, FormFeedClearsTheWindowRowsOnly) {
  FillScreen();
  console_.SetTextWindow(5, 20);
  console_.SetColour(15);
  PlaceCursor(12, 30);
  // The literal is split because the c after \x0c would otherwise be read as another hex digit.
  // The clear wipes out "ab", and "cd" starts at the window's top.
  console_.WriteText("ab\x0c" "cd", kNoLineEnd);
  EXPECT_EQ(Row(5), "cd");
  for (int row = 6; row <= 20; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
  EXPECT_EQ(golden::ColourRuns(console_.cells(), 12), "F:80");
  EXPECT_EQ(Row(4), Repeat('D', 80));
  EXPECT_EQ(Row(21), Repeat('U', 80));
  // A form feed leaves row 25 alone, whereas ClearTextWindow clears it along with the window.
  EXPECT_EQ(Row(25), Repeat('Y', 80));
  EXPECT_EQ(console_.cursorRow(), 5);
  EXPECT_EQ(console_.cursorColumn(), 3);
}

// The scroll waits for the byte after the eightieth, so a full bottom row stays visible until more
// text comes.
TEST_F(TextConsoleTest, EightyBytesOnTheBottomRowDoNotScroll) {
  FillScreen();
  console_.SetTextWindow(5, 20);
  PlaceCursor(20, 1);
  console_.WriteText(Repeat('z', 80), kNoLineEnd);
  EXPECT_EQ(Row(5), Repeat('E', 80));
  EXPECT_EQ(Row(20), Repeat('z', 80));
  EXPECT_EQ(console_.cursorColumn(), 81);
  EXPECT_EQ(console_.NextByteRow(), 20);

  console_.WriteText("y", kNoLineEnd);
  EXPECT_EQ(Row(5), Repeat('F', 80));
  EXPECT_EQ(Row(19), Repeat('z', 80));
  EXPECT_EQ(Row(20), "y");
}

TEST_F(TextConsoleTest, SixteenEchoedLinesLeaveLinesTwoToSixteenAndABlankBottomRow) {
  FillScreen();
  console_.SetTextWindow(5, 20);
  console_.ClearTextWindow();
  for (int line = 1; line <= 16; ++line) console_.WriteText("line " + std::to_string(line), kLineEnd);
  for (int row = 5; row <= 19; ++row) EXPECT_EQ(Row(row), "line " + std::to_string(row - 3));
  EXPECT_EQ(Row(20), "");
  EXPECT_EQ(Row(4), Repeat('D', 80));
  EXPECT_EQ(Row(21), Repeat('U', 80));
  EXPECT_EQ(console_.cursorRow(), 20);
  EXPECT_EQ(console_.cursorColumn(), 1);
}

// NextByteRow tells where the next byte will land: one row further down in the pending wrap,
// except on the window's last row, where the scroll brings it back to row 20.
TEST_F(TextConsoleTest, CursorRowLooksPastThePendingWrap) {
  struct Case {
    int row, column, cursorRow;
  };
  const Case cases[] = {{12, 40, 12}, {12, 80, 12}, {12, 81, 13}, {19, 81, 20}, {20, 81, 20},
                        {5, 81, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    console_.SetTextWindow(5, 20);
    PlaceCursor(c.row, c.column);
    EXPECT_EQ(console_.NextByteRow(), c.cursorRow);
    EXPECT_EQ(console_.cursorRow(), c.row) << "CursorRow does not move the cursor";
  }
}

TEST_F(TextConsoleTest, MoveCursorRefusesPlacesOutsideTheWindowOrTheColumns) {
  struct Case {
    int row, column;
    bool moves;
  };
  const Case cases[] = {{5, 1, true},   {20, 80, true}, {4, 1, false},  {21, 1, false},
                        {5, 0, false},  {5, 81, false}, {25, 1, false}, {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    console_.SetTextWindow(5, 20);
    // Starting from the pending wrap shows that a refused move leaves even that state as it was.
    PlaceCursor(12, 81);
    EXPECT_EQ(console_.MoveCursor(c.row, c.column), c.moves);
    EXPECT_EQ(console_.cursorRow(), c.moves ? c.row : 12);
    EXPECT_EQ(console_.cursorColumn(), c.moves ? c.column : 81);
  }
}

TEST_F(TextConsoleTest, WindowOperations) {
  FillScreen();
  const std::string filled = Screen();
  console_.SetTextWindow(5, 20);
  EXPECT_EQ(Screen(), filled) << "setting the window changes no cell";
  EXPECT_EQ(console_.cursorRow(), 5);
  EXPECT_EQ(console_.cursorColumn(), 1);

  PlaceCursor(12, 81);
  console_.SetColour(15);
  console_.ClearTextWindow();
  for (int row = 1; row <= kScreenRows; ++row) {
    // ClearTextWindow also blanks row 25, although it lies outside the window of rows 5 to 20.
    const bool cleared = (row >= 5 && row <= 20) || row == 25;
    EXPECT_EQ(Row(row), cleared ? "" : Repeat(static_cast<char>('A' + row - 1), 80)) << row;
    if (cleared) {
      EXPECT_EQ(golden::ColourRuns(console_.cells(), row), "F:80") << row;
    }
  }
  EXPECT_EQ(console_.cursorRow(), 5);
  EXPECT_EQ(console_.cursorColumn(), 1);

  // The whole screen as window: the cursor stays, and a line end on row 25 scrolls rows 1-25.
  PlaceCursor(25 - 5, 7);
  console_.SpanWholeScreen();
  EXPECT_EQ(console_.windowTop(), 1);
  EXPECT_EQ(console_.windowBottom(), 25);
  EXPECT_EQ(console_.cursorRow(), 20);
  EXPECT_EQ(console_.cursorColumn(), 7);
  // Row 25 can be reached only now that the window spans the screen.
  ASSERT_TRUE(console_.MoveCursor(25, 1));
  console_.WriteText("last", kLineEnd);
  EXPECT_EQ(Row(1), Repeat('B', 80));
  EXPECT_EQ(Row(24), "last");
  EXPECT_EQ(Row(25), "");
}

TEST_F(TextConsoleTest, SetColourKeepsTheBackgroundUnlessGiven) {
  console_.SetColour(7, 1);
  console_.SetColour(15);
  EXPECT_EQ(console_.colour(), MakeColour(15, 1));
  // Giving the background as 0 must set it, not count as leaving it out.
  console_.SetColour(7, 0);
  EXPECT_EQ(console_.colour(), kNormalColour);
}

// Runs of ordinary bytes go out unchanged as one piece, and a tab goes out as the blanks it
// writes. CR and LF each count as a line end, and so does every wrap: 200 letters give pieces of
// 80, 80 and 40 with a line end between them. Form feed and the home byte send nothing but split
// the run, and streaming goes on after them.
TEST_F(TextConsoleTest, StreamsOrdinaryTextAndLineEndsUntilTheFirstClear) {
  struct Case {
    int column;
    std::string text;
    bool endLine;
    std::vector<std::string> events;
  };
  const std::string q80 = Repeat('q', 80);
  const Case cases[] = {
      {1, "Hello", true, {"T:Hello", "L"}},
      {1, "ab\acd", false, {"T:ab", "B", "T:cd"}},
      {1, "a\r\nb", false, {"T:a", "L", "L", "T:b"}},
      {1, "\t\t", false, {"T:" + Repeat(' ', 16)}},
      {1, Repeat('q', 200), false, {"T:" + q80, "L", "T:" + q80, "L", "T:" + Repeat('q', 40)}},
      {1, "\x01\xc4\x7f\x1b", false, {"T:\x01\xc4\x7f\x1b"}},
      {1, "a\x0c" "b\x0b" "c", false, {"T:a", "T:b", "T:c"}},
      {75, "abcdefg", true, {"L", "T:abcdefg", "L"}},
      {1, "", true, {"L"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    console_ = TextConsole();
    console_.SetListener(&listener_);
    PlaceCursor(1, c.column);
    console_.WriteText(c.text, c.endLine);
    EXPECT_EQ(listener_.events, c.events);
    EXPECT_TRUE(console_.streaming());
  }

  // Tabs that never reach the row's end, with the cursor stepped back between them, stream far
  // more blanks than a row holds.
  listener_.events.clear();
  // The first tab writes 8 blanks up to column 9. Each of the 100 steps back to column 8 is
  // followed by a tab of one blank, which makes 108.
  std::string backAndForth = "\t";
  for (int i = 0; i < 100; ++i) backAndForth += "\x1d\t";
  console_.WriteText(backAndForth, kNoLineEnd);
  std::string streamed;
  // Drops the "T:" mark and joins the pieces, since it does not matter how the blanks are divided
  // among events. A line end or bell here would make substr throw.
  for (const std::string& event : listener_.events) streamed += event.substr(2);
  EXPECT_EQ(streamed, Repeat(' ', 108));

  listener_.events.clear();
  console_.ClearTextWindow();
  console_.WriteText("quiet\a", kLineEnd);
  // After the clear, text and line ends no longer reach the listener, but the bell still does.
  EXPECT_EQ(listener_.events, std::vector<std::string>{"B"});
  EXPECT_EQ(Row(1), "quiet") << "the cells change while not streaming too";

  console_.ResumeStreaming();
  console_.WriteText("loud", kLineEnd);
  EXPECT_EQ(listener_.events, (std::vector<std::string>{"B", "T:loud", "L"}));
}

// The test asks only for a larger number after each call, not for a step of one. A cursor move
// counts even if no cell changes.
TEST_F(TextConsoleTest, GenerationGrowsWithEveryChangeOfCellsOrCursor) {
  std::uint64_t last = console_.generation();
  auto expectGrown = [&](const char* what) {
    EXPECT_GT(console_.generation(), last) << what;
    last = console_.generation();
  };
  console_.WriteText("x", kNoLineEnd);
  expectGrown("WriteText");
  console_.WriteText("", kLineEnd);
  expectGrown("line end");
  ASSERT_TRUE(console_.MoveCursor(3, 3));
  expectGrown("MoveCursor");
  console_.SetTextWindow(5, 20);
  expectGrown("SetTextWindow");
  console_.ClearTextWindow();
  expectGrown("ClearTextWindow");
  console_.WriteText("\x1f", kNoLineEnd);
  expectGrown("cursor byte");
}

// columnsLeft: what is left of the cursor's row, 0 in the pending-wrap state.
std::string RandomText(std::mt19937& random, int columnsLeft) {
  static constexpr std::array<char, 10> kControls = {'\x07', '\x09', '\x0a', '\x0b', '\x0c',
                                                     '\x0d', '\x1c', '\x1d', '\x1e', '\x1f'};
  // Draws again until the byte is not one of the ten control bytes, so texts meant to be ordinary
  // stay so.
  auto ordinary = [&] {
    for (;;) {
      const char byte = static_cast<char>(random() % 256);
      if (std::find(kControls.begin(), kControls.end(), byte) == kControls.end()) return byte;
    }
  };
  // One text in four may have up to 299 bytes, long enough to wrap several times; the others have
  // at most 89.
  std::string text(random() % 4 == 0 ? random() % 300 : random() % 90, ' ');
  switch (random() % 4) {
    case 0:  // ordinary bytes only
      for (char& byte : text) byte = ordinary();
      break;
    case 1:  // a control byte now and then
      for (char& byte : text) byte = random() % 4 == 0 ? kControls[random() % 10] : ordinary();
      break;
    case 2:  // a single control byte anywhere in a longer text
      for (char& byte : text) byte = ordinary();
      // An empty text has no place for the control byte, and the remainder by its size would
      // divide by zero.
      if (!text.empty()) text[random() % text.size()] = kControls[random() % 10];
      break;
    default:  // an export line that fits the rest of the row, often exactly, some with tabs
      // Half of these fill the row exactly, the edge between fitting and breaking. The added 1
      // keeps the divisor above zero in the pending wrap, where the text comes out empty.
      text.resize(random() % 2 == 0 ? columnsLeft : random() % (columnsLeft + 1));
      for (char& byte : text) {
        const unsigned pick = random() % 32;
        // One byte in 32 is a tab, three are ordinary bytes, and the rest are printable, 0x20 to
        // 0x7E.
        byte = pick == 0 ? '\t' : pick < 4 ? ordinary() : static_cast<char>(0x20 + random() % 0x5F);
      }
  }
  return text;
}

TEST(TextConsoleReferenceTest, AgreesWithTheByteRulesOnRandomInput) {
  // The fixed seed repeats the same steps on each run, so the scenario and step named in a failure
  // can be reached again.
  std::mt19937 random(20240501);
  for (int scenario = 0; scenario < 300; ++scenario) {
    TextConsole console;
    testing::RecordingListener listener;
    console.SetListener(&listener);
    testing::ReferenceConsole reference;
    if (scenario % 2 == 1) {  // tabs stream by the byte rules, and take a shorter way otherwise
      console.ClearTextWindow();
      reference.ClearTextWindow();
    }
    for (int step = 0; step < 60; ++step) {
      SCOPED_TRACE("scenario " + std::to_string(scenario) + ", step " + std::to_string(step));
      const unsigned pick = random() % 100;
      if (pick < 85) {
        // Column 81 gives 0 columns left, and column 1 gives 80.
        const std::string text = RandomText(random, 81 - console.cursorColumn());
        const bool endLine = random() % 2 == 0;
        console.WriteText(text, endLine);
        reference.WriteText(text, endLine);
      } else if (pick < 90) {
        const int foreground = static_cast<int>(random() % 16);
        const int background = static_cast<int>(random() % 8);
        console.SetColour(foreground, background);
        reference.SetColour(foreground, background);
      } else if (pick < 95) {
        // Rows 0 to 26 and columns 0 to 82 go past the edges on purpose: both consoles must refuse
        // the same moves.
        const int row = static_cast<int>(random() % 27);
        const int column = static_cast<int>(random() % 83);
        ASSERT_EQ(console.MoveCursor(row, column), reference.MoveCursor(row, column));
      } else if (pick < 98) {
        const int top = 1 + static_cast<int>(random() % 25);
        // The bottom lies between top and 25. With top at 25 the divisor is 1, which leaves a
        // window of one row.
        const int bottom = top + static_cast<int>(random() % (26 - top));
        console.SetTextWindow(top, bottom);
        reference.SetTextWindow(top, bottom);
      } else if (pick < 99) {
        console.ClearTextWindow();
        reference.ClearTextWindow();
      } else {
        console.ResumeStreaming();
        reference.ResumeStreaming();
      }
      ASSERT_EQ(console.cursorRow(), reference.row());
      ASSERT_EQ(console.cursorColumn(), reference.column());
      // Comparing every cell after each step stops the test at the step that first went wrong,
      // before later writes can hide the difference.
      for (int row = 1; row <= kScreenRows; ++row) {
        const auto cells = console.cells().Row(row);
        for (int column = 1; column <= kScreenColumns; ++column) {
          ASSERT_TRUE(cells[column - 1] == reference.At(row, column))
              << "row " << row << ", column " << column;
        }
      }
      ASSERT_EQ(listener.events, reference.events());
    }
  }
}

}  // namespace
}  // namespace korvelt
