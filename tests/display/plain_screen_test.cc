#include "display/plain_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <vector>
#include <unistd.h>

#include "display/text_console.h"
#include "golden.h"

namespace korvelt {
namespace {

TEST(RenderPlainScreenTest, RowsAsGlyphsWithoutTrailingBlanks) {
  CellBuffer cells;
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
  expected += std::string(79, ' ') + "z\n";
  EXPECT_EQ(RenderPlainScreen(cells), expected);
}

// A pipe whose read end the test drains without blocking.
struct Pipe {
  Pipe() {
    EXPECT_EQ(::pipe(fds), 0);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    CloseReadEnd();
    ::close(fds[1]);
  }
  void CloseReadEnd() {
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
  std::string Drain() {
    std::string out;
    char buffer[4096];
    ssize_t length;
    while ((length = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, length);
    return out;
  }

  int fds[2] = {-1, -1};
};

class PlainScreenTest : public ::testing::Test {
 protected:
  PlainScreenTest() { console_.SetListener(&screen_); }
  std::string Written() { return pipe_.Drain(); }

  Pipe pipe_;
  TextConsole console_;
  PlainScreen screen_{pipe_.fds[1], console_};
};

TEST_F(PlainScreenTest, StreamsPlainLinesThenOnlyTheFinalScreen) {
  console_.WriteText("Usage\x01\xc4", true);
  console_.WriteText("no bell\a", false);
  EXPECT_EQ(Written(), "") << "nothing goes out before a flush";
  screen_.Flush();
  EXPECT_EQ(Written(), "Usage\xe2\x98\xba\xe2\x94\x80\nno bell");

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
  screen_.Close();
  EXPECT_EQ(Written(), "Disk full\n");
}

TEST(PlainScreenFailureTest, AReaderThatWentAwayEndsTheOutputQuietly) {
  Pipe gone;
  gone.CloseReadEnd();
  const int fd = ::dup(gone.fds[1]);
  TextConsole console;
  PlainScreen screen(fd, console);
  console.SetListener(&screen);
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  console.WriteText("lost", true);
  screen.Flush();
  std::signal(SIGPIPE, previous);

  // The same descriptor now leads to a reader, but the screen has stopped writing.
  Pipe reader;
  ASSERT_EQ(::dup2(reader.fds[1], fd), fd);
  console.WriteText("also lost", true);
  screen.ShowFinalScreen();
  screen.Close();
  EXPECT_EQ(reader.Drain(), "");
  ::close(fd);
}

}  // namespace
}  // namespace korvelt
