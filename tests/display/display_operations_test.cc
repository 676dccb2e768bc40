/*
 * Checks the operations that draw the run's frame, status row and echo, by applying them to a
 * TextConsole and comparing its cells, colours, text window and cursor. A status update saves the
 * cursor's row, writes on the status row, which leaves the cursor at the top of the echo window,
 * and then puts the row back so that the echo goes on where it stopped. DeferredDisplay may hold
 * such an update back, so one test compares it with the separate steps.
 */
#include "display/deferred_display.h"
#include "display/display_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/plain_screen.h"
#include "golden.h"
#include "support/console_state.h"

namespace korvelt {
namespace {

using golden::Rule;

// What a console streams: its text, "|" for each line end.
struct StreamRecorder : ConsoleListener {
  void StreamText(std::string_view bytes) override { text.append(bytes); }
  void StreamLineEnd() override { text.push_back('|'); }
  void Bell() override {}
  std::string text;
};

class DisplayOperationsTest : public ::testing::Test {
 protected:
  std::string Screen() const { return RenderPlainScreen(console_.cells()); }
  std::string Colours(int row) const { return golden::ColourRuns(console_.cells(), row); }
  void ExpectCursor(int row, int column) const {
    EXPECT_EQ(console_.cursorRow(), row);
    EXPECT_EQ(console_.cursorColumn(), column);
  }
  // The status update before each bulletin, in the order the run makes it in single-file mode.
  bool SingleFilePass(std::uint64_t bulletinNumber) {
    // The row has to be saved first, since showing the name or the number moves the cursor to the
    // top of the echo window. RestoreEchoRow returns false when the saved row lies below that
    // window, and the cursor then stays at the top.
    const int row = SaveEchoRow(console_);
    ShowFileName(console_, "01");
    ShowBulletinNumber(console_, bulletinNumber);
    return RestoreEchoRow(console_, row);
  }
  // The same in batch mode, for a bulletin that is not the first of its file.
  bool BatchPass(std::uint64_t bulletinNumber) { return BatchPassOn(console_, bulletinNumber); }
  static bool BatchPassOn(TextConsole& console, std::uint64_t bulletinNumber) {
    const int row = SaveEchoRow(console);
    ShowBulletinNumber(console, bulletinNumber);
    return RestoreEchoRow(console, row);
  }
  void Echo(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) EchoLine(console_, line);
  }

  TextConsole console_;
};

TEST(TitleLineTest, IsOneRowOfPlainText) {
  ASSERT_EQ(kTitleLine.size(), 80u);
  for (char byte : kTitleLine) {
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << static_cast<int>(byte);
  }
}

TEST_F(DisplayOperationsTest, DrawFrameClearsTheScreenAndDrawsBothRouteForms) {
  struct Case {
    std::string callSign, routeSuffix;
    std::string row22, row22Colours;
  };
  // The colour runs count columns. "Call: NOCALL" takes 12 and the BBS part 10, which leaves 58
  // between them in the normal colour. An empty call sign keeps the 6 columns of its label, so the
  // middle grows to 64. A route suffix brings its own leading blank, and an empty one is shown as
  // Local.
  const Case cases[] = {
      {"NOCALL", " @ NLD",
       "Call: NOCALL                                                          BBS: @ NLD",
       "F:12 7:58 F:10"},
      {"PA3XYZ", "",
       "Call: PA3XYZ                                                          BBS: Local",
       "F:12 7:58 F:10"},
      {"", " @ NLD",
       "Call:                                                                 BBS: @ NLD",
       "F:6 7:64 F:10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.callSign + "/" + c.routeSuffix);
    console_ = TextConsole();
    // What was on the screen before: text written at the start, and something on row 25.
    console_.SpanWholeScreen();
    ASSERT_TRUE(console_.MoveCursor(25, 1));
    console_.WriteText("left on the last row", kNoLineEnd);
    console_.SetTextWindow(kFullTop, kFullBottom);
    for (int line = 0; line < 30; ++line) console_.WriteText("earlier output", kLineEnd);

    DrawFrame(console_, c.callSign, c.routeSuffix);

    EXPECT_EQ(Screen(), golden::RunScreen({.status = "", .echo = {}, .station = c.row22}));
    for (int row = 1; row <= kScreenRows; ++row) {
      const std::string expected = row == 22 ? c.row22Colours : row == 24 ? "F:80" : "7:80";
      EXPECT_EQ(Colours(row), expected) << "row " << row;
    }
    EXPECT_EQ(console_.windowTop(), 1);
    EXPECT_EQ(console_.windowBottom(), 24);
    EXPECT_EQ(console_.colour(), kHighlightColour);
    // Row 22 is filled to its last column, so the cursor waits at column 81 to wrap. SaveEchoRow
    // counts it as already on row 23.
    ExpectCursor(22, 81);
    EXPECT_EQ(SaveEchoRow(console_), 23);
    EXPECT_FALSE(console_.streaming());
  }
}

TEST_F(DisplayOperationsTest, StatusRowShowsBulletinAndFileOverTheEcho) {
  DrawFrame(console_, "NOCALL", " @ NLD");
  EXPECT_FALSE(SingleFilePass(1)) << "after the frame the saved row lies below the echo window";
  ExpectCursor(5, 1);
  EXPECT_EQ(console_.colour(), kNormalColour);
  EXPECT_EQ(console_.windowTop(), kEchoTop);
  EXPECT_EQ(console_.windowBottom(), kEchoBottom);
  EXPECT_EQ(golden::RowText(console_.cells(), 3),
            "Bulletinnr: 1                                                       IMPORT01.FBB");
  // The highlight covers the label, the number and the blank on either side of it, 14 columns for
  // 1 and 15 for 10. The file name keeps the last 12 columns.
  EXPECT_EQ(Colours(3), "F:14 7:54 F:12");
  Echo({"SB ALL @ NLD < NOCALL", "Title one", "/EX"});

  EXPECT_TRUE(SingleFilePass(10));
  // Three lines filled rows 5 to 7, so the echo must go on at row 8 after the status row was
  // rewritten.
  ExpectCursor(8, 1);
  Echo({"SB ALL @ NLD < NOCALL", "Title ten"});

  EXPECT_EQ(Screen(), golden::RunScreen({
      .status = "Bulletinnr: 10                                                      IMPORT01.FBB",
      .echo = {"SB ALL @ NLD < NOCALL", "Title one", "/EX", "SB ALL @ NLD < NOCALL", "Title ten"},
  }));
  EXPECT_EQ(Colours(3), "F:15 7:53 F:12");
  for (int row = 5; row <= 9; ++row) EXPECT_EQ(Colours(row), "7:80") << "row " << row;
  ExpectCursor(10, 1);
}

TEST_F(DisplayOperationsTest, BulletinNumberTextIsBlankDigitsBlank) {
  const std::pair<std::uint64_t, std::string> cases[] = {
      {1, "Bulletinnr: 1 "},
      {12345, "Bulletinnr: 12345 "},
      {18446744073709551615u, "Bulletinnr: 18446744073709551615 "},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(text);
    console_ = TextConsole();
    DrawFrame(console_, "NOCALL", " @ NLD");
    ShowBulletinNumber(console_, number);
    // Reads one column more than the text, to show that a blank cell follows its closing blank.
    EXPECT_EQ(golden::RowBytes(console_.cells(), 3, 1, static_cast<int>(text.size()) + 1),
              text + " ");
    EXPECT_EQ(Colours(3), "F:" + std::to_string(text.size()) + " 7:" +
                              std::to_string(80 - text.size()));

    // Before the first clear the number is written at once and streams; after it, it waits
    // until the cells are looked at. Both leave the same row, window, cursor and colour.
    TextConsole streaming;
    StreamRecorder streamed;
    streaming.SetListener(&streamed);
    ShowBulletinNumber(streaming, number);
    // The label is 11 characters long, so both parts together are the whole text, followed by one
    // line end.
    EXPECT_EQ(streamed.text, "Bulletinnr:" + text.substr(11) + "|");
    EXPECT_EQ(golden::RowBytes(streaming.cells(), 3), golden::RowBytes(console_.cells(), 3));
    EXPECT_EQ(golden::ColourRuns(streaming.cells(), 3), Colours(3));
    for (const TextConsole* console : {&streaming, &console_}) {
      EXPECT_EQ(console->windowTop(), kEchoTop);
      EXPECT_EQ(console->windowBottom(), kEchoBottom);
      EXPECT_EQ(console->colour(), kNormalColour);
      EXPECT_EQ(console->cursorRow(), kEchoTop);
      EXPECT_EQ(console->cursorColumn(), 1);
    }
  }
}

TEST_F(DisplayOperationsTest, UpdateStatusLeavesWhatItsStepsLeave) {
  // What stands between two updates decides whether the run's display may keep the second
  // back.
  struct Case {
    const char* name;
    void (*between)(DeferredDisplay& display);
  };
  // The update after these steps shows 1234. Where 99999 came before it, the new text is 17
  // columns long against 18, so column 18 has to end up as the separate steps leave it.
  const Case cases[] = {
      {"nothing", [](DeferredDisplay&) {}},
      {"a few lines", [](DeferredDisplay& d) {
         d.EchoLine("one");
         d.EchoLine("two");
       }},
      {"lines enough to reach the bottom row", [](DeferredDisplay& d) {
         for (int i = 0; i < 20; ++i) d.EchoLine("line " + std::to_string(i));
       }},
      {"a look after lines", [](DeferredDisplay& d) {
         d.EchoLine("seen");
         d.Settle();
       }},
      {"a cursor waiting to wrap on the bottom row", [](DeferredDisplay& d) {
         // Fifteen lines fill rows 5 to 19 and 80 characters then fill row 20. The next character
         // would scroll the window, but the cursor has not wrapped yet.
         for (int i = 0; i < 15; ++i) d.EchoLine("line " + std::to_string(i));
         d.console().WriteText(std::string(80, 'w'), kNoLineEnd);
       }},
      {"a cursor inside a row", [](DeferredDisplay& d) {
         d.console().WriteText("abc", kNoLineEnd);
       }},
      {"another colour", [](DeferredDisplay& d) { d.console().SetColour(3); }},
      {"another background", [](DeferredDisplay& d) {
         d.console().SetColour(kNormalForeground, 1);
       }},
      {"a larger number kept back", [](DeferredDisplay& d) { (void)d.UpdateStatus(99999); }},
      {"the whole screen as the window", [](DeferredDisplay& d) {
         d.console().SetTextWindow(kFullTop, kFullBottom);
       }},
      {"streaming again", [](DeferredDisplay& d) { d.console().ResumeStreaming(); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Both displays get the same history. One then takes the update through UpdateStatus and the
    // other through the separate steps, and the two must agree in the result returned, the state
    // left and the echo that follows.
    TextConsole updatedConsole, steppedConsole;
    DeferredDisplay updated(updatedConsole), stepped(steppedConsole);
    for (DeferredDisplay* display : {&updated, &stepped}) {
      DrawFrame(display->console(), "NOCALL", " @ NLD");
      ShowFileName(display->console(), "01");
      EXPECT_TRUE(BatchPassOn(display->console(), 7));
      test.between(*display);
    }
    const bool restored = updated.UpdateStatus(1234);
    EXPECT_EQ(restored, BatchPassOn(stepped.console(), 1234));
    for (DeferredDisplay* display : {&updated, &stepped}) {
      for (int i = 0; i < 3; ++i) display->EchoLine("after " + std::to_string(i));
    }
    EXPECT_EQ(testing::ConsoleState(updated.console()), testing::ConsoleState(stepped.console()));
    EXPECT_EQ(updatedConsole.colour(), steppedConsole.colour());
    EXPECT_EQ(updatedConsole.windowTop(), steppedConsole.windowTop());
    EXPECT_EQ(updatedConsole.windowBottom(), steppedConsole.windowBottom());
  }
}

TEST_F(DisplayOperationsTest, SecondBatchFileEchoesOverTheOldRows) {
  DrawFrame(console_, "NOCALL", " @ NLD");
  ShowFileName(console_, "01");
  EXPECT_EQ(SaveEchoRow(console_), 5);
  EXPECT_TRUE(BatchPass(1));
  Echo({"SB ALL @ NLD < NOCALL", "First bulletin title that is quite long", "Body line one", "",
        "/EX"});

  ShowFileName(console_, "02");
  // Showing a file name puts the cursor at the top without clearing the window, so the second file
  // is written over the first.
  EXPECT_EQ(SaveEchoRow(console_), 5);
  EXPECT_TRUE(BatchPass(2));
  // Echoed lines replace just the columns they cover. SB DX over SB ALL leaves the last L and
  // gives SB DXL, the empty line leaves "Body line one" as it was, and the old /EX on row 9 is not
  // reached.
  Echo({"SB DX", "Short", "", "Second file body"});

  EXPECT_EQ(Screen(), golden::RunScreen({
      .status = "Bulletinnr: 2                                                       IMPORT02.FBB",
      .echo = {"SB DXL @ NLD < NOCALL", "Short bulletin title that is quite long",
               "Body line one", "Second file body", "/EX"},
  }));
  ExpectCursor(9, 1);
}

TEST_F(DisplayOperationsTest, FileHundredNameGoesOverTheRuleAndOutlivesTheClear) {
  DrawFrame(console_, "NOCALL", " @ NLD");
  ShowFileName(console_, "99");
  EXPECT_TRUE(BatchPass(4900));
  Echo({"last line of file 99"});

  // A name of 12 characters fills columns 69 to 80 of row 3. This one has 13 and would run past
  // the edge there; it stands on row 4 from column 1, while row 3 keeps the name of file 99.
  ShowFileName(console_, "100");
  EXPECT_EQ(golden::RowBytes(console_.cells(), 4, 1, 14), "IMPORT100.FBB\xC4");
  EXPECT_EQ(Colours(4), "F:13 7:67");
  ExpectCursor(5, 1);
  EXPECT_EQ(console_.windowTop(), kEchoTop);

  // Opening file 100 fails: the run ends with its closing screen.
  ClearWindow(console_);
  ExpectCursor(5, 1);
  console_.WriteText("C:\\BBS", kLineEnd);
  console_.WriteText("IMPORT01.FBB      ", kNoLineEnd);
  console_.WriteText("", kLineEnd);
  console_.WriteText(" 123456 ", kNoLineEnd);
  console_.WriteText("Bytes free", kLineEnd);

  EXPECT_EQ(Screen(), golden::RunScreen({
      .status = "Bulletinnr: 4900                                                    IMPORT99.FBB",
      .echo = {"C:\\BBS", "IMPORT01.FBB", " 123456 Bytes free"},
      .rule4 = "IMPORT100.FBB" + Rule(67),
  }));
  EXPECT_EQ(Colours(4), "F:13 7:67");
  for (int row = 5; row <= 20; ++row) EXPECT_EQ(Colours(row), "7:80") << "row " << row;
}

TEST_F(DisplayOperationsTest, EchoAndListingScrollInsideTheEchoWindow) {
  DrawFrame(console_, "NOCALL", "");
  EXPECT_FALSE(SingleFilePass(1));
  for (int line = 1; line <= 17; ++line) Echo({"line " + std::to_string(line)});
  for (int row = 5; row <= 19; ++row) {
    EXPECT_EQ(golden::RowText(console_.cells(), row), "line " + std::to_string(row - 2));
  }
  EXPECT_EQ(golden::RowText(console_.cells(), 20), "");
  ExpectCursor(20, 1);

  EXPECT_TRUE(SingleFilePass(2));
  ExpectCursor(20, 1);
  ClearWindow(console_);
  ExpectCursor(5, 1);
  console_.WriteText("C:\\BBS", kLineEnd);
  // The path, 18 entries and the total make 20 lines. With the bottom row blank, 15 stay visible,
  // so the path and entries 2 to 5 scroll out and entry 6 comes first.
  for (int entry = 2; entry <= 19; ++entry) {
    console_.WriteText("entry " + std::to_string(entry), kLineEnd);
  }
  console_.WriteText(" 1234 Bytes free", kLineEnd);

  EXPECT_EQ(Screen(), golden::RunScreen({
      .status = "Bulletinnr: 2                                                       IMPORT01.FBB",
      .echo = {"entry 6", "entry 7", "entry 8", "entry 9", "entry 10", "entry 11", "entry 12",
               "entry 13", "entry 14", "entry 15", "entry 16", "entry 17", "entry 18",
               "entry 19", " 1234 Bytes free"},
      .station = "Call: NOCALL                                                          BBS: Local",
  }));
  ExpectCursor(20, 1);
}

TEST_F(DisplayOperationsTest, ClearWindowBeforeTheFrameClearsTheWholeScreen) {
  console_.WriteText("text from before the run", kLineEnd);
  // Row 25 is written while the window spans the whole screen, and the window is then set back, so
  // the test shows that the clear reaches that row too.
  console_.SpanWholeScreen();
  ASSERT_TRUE(console_.MoveCursor(25, 1));
  console_.WriteText("left on the last row", kNoLineEnd);
  console_.SetTextWindow(kFullTop, kFullBottom);
  console_.SetColour(15);

  ClearWindow(console_);
  ExpectCursor(1, 1);
  EXPECT_EQ(console_.colour(), kNormalColour);
  console_.WriteText("C:\\", kLineEnd);
  console_.WriteText(" 5000 ", kNoLineEnd);
  console_.WriteText("Bytes free", kLineEnd);

  EXPECT_EQ(Screen(), golden::ScreenFromTop({"C:\\", " 5000 Bytes free"}));
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_EQ(Colours(row), "7:80") << "row " << row;
}

TEST_F(DisplayOperationsTest, EchoedLongLinesTabsAndFormFeedsStayInTheEchoWindow) {
  DrawFrame(console_, "NOCALL", " @ NLD");
  EXPECT_FALSE(SingleFilePass(1));
  const std::string long81 = std::string(80, 'x') + "y";
  // The 81st character wraps onto row 6, and the line end then moves the cursor to row 7.
  EchoLine(console_, long81);
  EXPECT_EQ(golden::RowText(console_.cells(), 5), std::string(80, 'x'));
  EXPECT_EQ(golden::RowText(console_.cells(), 6), "y");
  ExpectCursor(7, 1);
  // Exactly 80 characters leave the cursor waiting at the edge, so the line end takes it to row 8
  // with no blank row between.
  Echo({std::string(80, 'z')});
  ExpectCursor(8, 1);
  EchoLine(console_, "\tX");
  EXPECT_EQ(console_.cells().At(8, 9).byte, 'X');

  // A form feed clears the echo window and goes on at its top, so "ab" and the earlier echo are
  // gone and "cd" stands on row 5. The literal is split because c and d would otherwise be read as
  // more hex digits of the escape.
  EchoLine(console_, "ab\x0c" "cd");
  EXPECT_EQ(Screen(), golden::RunScreen({
      .status = "Bulletinnr: 1                                                       IMPORT01.FBB",
      .echo = {"cd"},
  }));
  ExpectCursor(6, 1);
}

}  // namespace
}  // namespace korvelt
