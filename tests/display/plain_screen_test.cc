/*
 * Checks the output for a reader that is no terminal: text streamed line by line at first, then
 * the whole screen once at the end. The console reports its text to the PlainScreen as its
 * listener, and the screen passes bytes to a writer function that returns 0 or an error number.
 * Here the writers collect the bytes, so each test can compare what went out and when.
 */
#include "display/plain_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/text_console.h"
#include "golden.h"

namespace korvelt {
namespace {

TEST(RenderPlainScreenTest, RowsAsGlyphsWithoutTrailingBlanks) {
  CellBuffer cells;
  // The NULs are added one by one because a literal converted to a string would end at the first.
  // The inner NUL shows as a blank, while those at the end are dropped along with the spaces.
  const std::string row1 = std::string("ab") + '\0' + "c" + "   " + '\0' + '\0';
  for (int i = 0; i < static_cast<int>(row1.size()); ++i) {
    cells.Set(1, i + 1, Cell{static_cast<std::uint8_t>(row1[i]), kNormalColour});
  }
  // Box drawing, the control range and 0x7F show as their glyphs; 0xFF is no blank to drop.
  const std::uint8_t row2[] = {0xC4, 0x01, 0x07, 0x1B, 0x7F, 0xFF};
  for (int i = 0; i < 6; ++i) cells.Set(2, i + 1, Cell{row2[i], kHighlightColour});
  cells.Set(25, 80, Cell{'z', kNormalColour});

  std::string expected = "ab c\n";
  expected += "\xe2\x94\x80\xe2\x98\xba\xe2\x80\xa2\xe2\x86\x90\xe2\x8c\x82\xc2\xa0\n";  // ─☺•←⌂, NBSP
  for (int row = 3; row <= 24; ++row) expected += "\n";
  // Only trailing blanks go, so the 79 before the last cell stay.
  expected += std::string(79, ' ') + "z\n";
  EXPECT_EQ(RenderPlainScreen(cells), expected);
}

class PlainScreenTest : public ::testing::Test {
 protected:
  PlainScreenTest() { console_.SetListener(&screen_); }
  // Hands over the collected bytes and empties the store, so each check sees only what was written
  // since the one before.
  std::string Written() { return std::exchange(written_, {}); }

  // The order of these members matters: display_ is built on console_, and screen_ on display_
  // with a writer that fills written_, so each is made before and destroyed after what refers to
  // it.
  std::string written_;
  TextConsole console_;
  DeferredDisplay display_{console_};
  PlainScreen screen_{display_, [this](std::string_view bytes) {
                        written_ += bytes;
                        return 0;
                      }};
};

TEST_F(PlainScreenTest, StreamsPlainLinesThenOnlyTheFinalScreen) {
  console_.WriteText("Usage\x01\xc4", true);
  console_.WriteText("no bell\a", false);
  EXPECT_EQ(Written(), "") << "nothing goes out before a flush";
  screen_.Flush();
  EXPECT_EQ(Written(), "Usage\xe2\x98\xba\xe2\x94\x80\nno bell");

  // Clearing the window ends the streaming, so the next line reaches the cells but not the writer,
  // even when flushed. It also takes the cursor to the top, which is why the text is expected in
  // row 1.
  console_.ClearTextWindow();
  console_.WriteText("shown only in the final screen", true);
  screen_.Tick();
  screen_.Flush();
  EXPECT_EQ(Written(), "");

  screen_.ShowFinalScreen();
  std::vector<std::string> rows(25, "");
  rows[0] = "shown only in the final screen";
  EXPECT_EQ(Written(), golden::Screen(rows));

  console_.ResumeStreaming();
  console_.WriteText("Disk full", true);
  // No flush comes before this, so Close itself has to write the waiting line.
  screen_.Close();
  EXPECT_EQ(Written(), "Disk full\n");
}

TEST(PlainScreenFailureTest, AReaderThatWentAwayEndsTheOutputQuietly) {
  std::vector<std::string> writes;
  // The writer captures this by reference, so setting it later changes what the next write would
  // return.
  int error = EPIPE;
  TextConsole console;
  DeferredDisplay display(console);
  PlainScreen screen(display, [&](std::string_view bytes) {
    writes.emplace_back(bytes);
    return error;
  });
  console.SetListener(&screen);
  console.WriteText("lost", true);
  screen.Flush();
  EXPECT_EQ(screen.writeError(), EPIPE);

  // Writes would succeed now, but the screen has stopped writing.
  error = 0;
  console.WriteText("also lost", true);
  screen.ShowFinalScreen();
  screen.Close();
  // The writer notes its bytes before it fails, so a single entry proves that it was not called
  // again; the first error is kept as well.
  EXPECT_EQ(writes, std::vector<std::string>{"lost\n"});
  EXPECT_EQ(screen.writeError(), EPIPE);
}

}  // namespace
}  // namespace korvelt
