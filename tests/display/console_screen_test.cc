/*
 * Checks how ConsoleScreen turns what happens on a TextConsole into calls on a console window. The
 * screen listens to the console and acts on Tick, Flush and Close, with a fake window and a fake
 * clock in place of the platform's. The screen owns both fakes, so what they record or report is
 * kept in ConsoleState and ClockState, which the tests hold and change. Before the first clear,
 * text is streamed out; after it, the cells are drawn as frames.
 */
#include "display/console_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "display/display_operations.h"
#include "display/text_console.h"

namespace korvelt {
namespace {

// What the fake console was asked to do, in order, and what its window shows.
struct ConsoleState {
  ConsoleWindow window{0, 0, 25, 80};
  // Draw entries carry their first and last row, so one comparison covers both the order of the
  // calls and the rows drawn.
  std::vector<std::string> calls;
  std::u16string written;
  std::vector<ConsoleCell> shown = std::vector<ConsoleCell>(25 * 80);
  int windowQuestions = 0;
  bool cursorHidden = false;
};

class FakeConsole final : public CellConsole {
 public:
  explicit FakeConsole(ConsoleState& state) : state_(state) {}
  ConsoleWindow Window() override {
    ++state_.windowQuestions;
    return state_.window;
  }
  void Blank(const ConsoleWindow& window) override {
    Expect(window);
    state_.calls.push_back("blank");
    state_.shown.assign(state_.shown.size(), ConsoleCell{u' ', 0x07});
  }
  // The grid is the whole screen, and rows count from 1 with the last one included. For rows 7 to
  // 9 at width 80, the cells 480 to 719 are copied.
  void Draw(const ConsoleWindow& window, const ConsoleCell* grid, int width, int firstRow,
            int lastRow) override {
    Expect(window);
    EXPECT_EQ(width, 80);
    state_.calls.push_back("draw " + std::to_string(firstRow) + "-" + std::to_string(lastRow));
    for (int at = (firstRow - 1) * width; at < lastRow * width; ++at) state_.shown[at] = grid[at];
  }
  void Write(std::u16string_view text) override {
    state_.calls.push_back("write");
    state_.written += text;
  }
  void HideCursor() override {
    state_.calls.push_back("hide cursor");
    state_.cursorHidden = true;
  }
  void Restore(const ConsoleWindow& window, int row) override {
    Expect(window);
    state_.calls.push_back("restore at row " + std::to_string(row));
    state_.cursorHidden = false;
  }

 private:
  // The screen draws where the window is now.
  void Expect(const ConsoleWindow& window) { EXPECT_EQ(window, state_.window); }

  ConsoleState& state_;
};

struct ClockState {
  std::uint64_t now = 1000;
};

class FakeClock final : public Clock {
 public:
  explicit FakeClock(ClockState& state) : state_(state) {}
  std::uint64_t NowMilliseconds() override { return state_.now; }

 private:
  ClockState& state_;
};

// UTF-8 of one code unit of the Basic Multilingual Plane.
std::string Utf8(char16_t unit) {
  std::string out;
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | unit >> 6);
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    // Three bytes cover the rest of the plane, so U+2500 becomes E2 94 80. Surrogates get no
    // special treatment.
    out += static_cast<char>(0xE0 | unit >> 12);
    out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

class ConsoleScreenTest : public ::testing::Test {
 protected:
  // The body runs after the members below are built, so the screen exists when the console gets
  // its address.
  ConsoleScreenTest() { console.SetListener(&screen); }

  std::vector<std::string> TakeCalls() { return std::exchange(state.calls, {}); }
  void TickClockRead() {
    for (int i = 0; i < kTicksPerClockRead; ++i) screen.Tick();
  }
  // Takes the screen past its first clear and first full frame, then drops those calls, so that a
  // test sees just the calls it causes itself.
  void StartFrames() {
    console.ClearTextWindow();
    screen.Flush();
    TakeCalls();
  }
  /// The cells the fake window shows, as the console's, row by row.
  void ExpectShowsTheConsole() {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell cell = console.cells().At(row, column);
        const ConsoleCell shown = state.shown[(row - 1) * kScreenColumns + column - 1];
        ASSERT_EQ(shown, (ConsoleCell{Cp437Utf16(cell.byte), cell.colour}))
            << "row " << row << ", column " << column;
      }
    }
  }

  TextConsole console;
  DeferredDisplay display{console};
  ConsoleState state;
  ClockState clock;
  // Declared last, so it is destroyed first, while the display, the state and the clock still
  // exist.
  ConsoleScreen screen{display, std::make_unique<FakeConsole>(state),
                       std::make_unique<FakeClock>(clock)};
};

TEST(Cp437Utf16Test, EveryByteHasItsGlyphAsOneUtf16CodeUnit) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(Utf8(Cp437Utf16(static_cast<std::uint8_t>(byte))),
              Cp437Glyph(static_cast<std::uint8_t>(byte)))
        << byte;
  }
  EXPECT_EQ(Cp437Utf16(0xC4), u'\u2500');
  EXPECT_EQ(Cp437Utf16(0x01), u'\u263A');
  EXPECT_EQ(Cp437Utf16(0x00), u' ');
}

TEST_F(ConsoleScreenTest, TextBeforeTheFirstClearGoesToTheConsolesCursor) {
  console.WriteText("Usage: korvelt", kLineEnd);
  console.WriteText("\x82t\xe9\x07", kLineEnd);
  EXPECT_TRUE(state.calls.empty()) << "held back until a flush";

  screen.Flush();
  // Streamed bytes go through code page 437, so 0x82 is U+00E9 and 0xE9 is U+0398, but byte 7 goes
  // out as a bell and not as its glyph.
  EXPECT_EQ(state.written, u"Usage: korvelt\r\n\u00e9t\u0398\a\r\n");
  screen.Close();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"write"})
      << "a console never cleared keeps its cursor and is not drawn on";
}

TEST_F(ConsoleScreenTest, FirstClearHidesTheCursorBlanksTheWindowAndDrawsTheWholeScreen) {
  console.WriteText("before", kLineEnd);
  DrawFrame(console, "PA3GVR", "");
  screen.Flush();

  // Pending text has to go out before the window is blanked, or it would land on the drawn screen.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"write", "hide cursor", "blank", "draw 1-25"}));
  EXPECT_EQ(state.written, u"before\r\n");
  ExpectShowsTheConsole();
  EXPECT_EQ(state.shown[3 * 80].glyph, u'\u2500') << "the rule on row 4";
  EXPECT_EQ(state.shown[21 * 80].attributes, 0x0F) << "the call sign is bright white";
}

TEST_F(ConsoleScreenTest, OnlyTheRowsFromTheFirstToTheLastChangedOneAreDrawnAgain) {
  StartFrames();
  ASSERT_TRUE(console.MoveCursor(7, 10));
  console.WriteText("abc", kNoLineEnd);
  ASSERT_TRUE(console.MoveCursor(9, 1));
  console.WriteText("\xc4", kNoLineEnd);
  screen.Flush();
  // Row 8 did not change but lies between the two changed rows, so it is drawn with them.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"draw 7-9"});
  ExpectShowsTheConsole();

  screen.Flush();
  EXPECT_TRUE(state.calls.empty()) << "nothing changed";
}

TEST_F(ConsoleScreenTest, FramesComeAtMostOncePerIntervalAndTheWindowIsAskedForOnlyThen) {
  StartFrames();
  const int questions = state.windowQuestions;
  console.WriteText("x", kNoLineEnd);
  for (int i = 0; i < kTicksPerClockRead - 1; ++i) screen.Tick();
  // One millisecond short of the interval, so a clock read now must not lead to a frame.
  clock.now += kFrameIntervalMilliseconds - 1;
  TickClockRead();
  EXPECT_TRUE(state.calls.empty());
  EXPECT_EQ(state.windowQuestions, questions);

  clock.now += 1;
  TickClockRead();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"draw 1-1"});
  EXPECT_EQ(state.windowQuestions, questions + 1);

  // One second of a fast conversion: a line and a clock read every millisecond.
  for (int ms = 0; ms < 1000; ++ms) {
    ++clock.now;
    console.WriteText("echoed line " + std::to_string(ms), kLineEnd);
    TickClockRead();
  }
  EXPECT_GE(state.calls.size(), 29u);
  EXPECT_LE(state.calls.size(), 31u);
}

TEST_F(ConsoleScreenTest, AWindowThatMovesOrChangesItsSizeIsBlankedAndGetsTheWholeScreen) {
  // The first window only moves, the next is larger, and the last is smaller than the screen. No
  // cell changes between the frame of StartFrames and the flush, so the window alone causes the
  // full draw. All 25 rows are handed over even when the window has 20.
  for (const ConsoleWindow window : {ConsoleWindow{0, 40, 25, 80}, ConsoleWindow{0, 40, 30, 120},
                                     ConsoleWindow{0, 40, 20, 60}}) {
    SCOPED_TRACE(std::to_string(window.columns) + "x" + std::to_string(window.rows));
    StartFrames();
    state.window = window;
    screen.Flush();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"blank", "draw 1-25"}));
    ExpectShowsTheConsole();
  }
}

TEST_F(ConsoleScreenTest, BellsGoOutWithTheNextFrameAsOne) {
  StartFrames();
  console.WriteText("\x07\x07\x07", kNoLineEnd);
  screen.Flush();
  // A bell changes no cell, so no draw comes with it.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"write"});
  EXPECT_EQ(state.written, u"\a");
}

TEST_F(ConsoleScreenTest, CloseDrawsTheLastFrameAndGivesTheCursorBackBelowTheScreen) {
  // The cursor goes to the row after the last one in use: row 1 on an empty screen, and row 26
  // when row 25 holds text.
  const struct {
    int lastRowWritten;
    int cursorRow;
  } cases[] = {{0, 1}, {24, 25}, {25, 26}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastRowWritten);
    // These locals hide the fixture's members, so each case starts with a screen of its own.
    TextConsole console;
    DeferredDisplay display(console);
    ConsoleState state;
    ClockState clock;
    ConsoleScreen screen(display, std::make_unique<FakeConsole>(state),
                         std::make_unique<FakeClock>(clock));
    console.SetListener(&screen);
    console.ClearTextWindow();
    screen.Flush();
    console.SetTextWindow(1, 25);
    if (c.lastRowWritten > 0) {
      ASSERT_TRUE(console.MoveCursor(c.lastRowWritten, 80));
      console.WriteText("x", kNoLineEnd);
    }
    state.calls.clear();

    screen.Close();
    // The second call must add nothing, so the log holds a single restore.
    screen.Close();
    std::vector<std::string> expected;
    if (c.lastRowWritten > 0)
      expected.push_back("draw " + std::to_string(c.lastRowWritten) + "-" +
                         std::to_string(c.lastRowWritten));
    expected.push_back("restore at row " + std::to_string(c.cursorRow));
    EXPECT_EQ(state.calls, expected);
    EXPECT_FALSE(state.cursorHidden);
  }
}

TEST_F(ConsoleScreenTest, TextAfterTheFinalScreenStaysInTheModelWhichTheWindowShows) {
  StartFrames();
  screen.ShowFinalScreen();
  console.SpanWholeScreen();
  console.ResumeStreaming();
  console.WriteText("Hit any key", kNoLineEnd);
  screen.Flush();
  // Even with streaming resumed, nothing goes out as a stream, which would run across the drawn
  // screen.
  EXPECT_EQ(state.written, u"");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"draw 1-1"});
  ExpectShowsTheConsole();
}

}  // namespace
}  // namespace korvelt
