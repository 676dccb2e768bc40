#include "conversion/screen_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "display/plain_screen.h"
#include "display/terminal_screen.h"
#include "support/pseudo_terminal.h"

namespace korvelt {
namespace {

// Standard error as a pipe, read back after the choice.
class ErrorPipe {
 public:
  ErrorPipe() { ok_ = pipe(fds_) == 0; }
  ~ErrorPipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  bool ok() const { return ok_; }
  int writeEnd() const { return fds_[1]; }
  std::string Drain() {
    close(fds_[1]);
    fds_[1] = -1;
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

TEST(ScreenChoiceTest, TerminalOfAtLeast80By24IsShownLive) {
  const struct {
    int rows;
    int columns;
    bool live;
    const char* why;
  } cases[] = {
      {25, 80, true, ""},
      {24, 80, true, ""},
      {60, 200, true, ""},
      {20, 70, false, "korvelt: terminal is 70x20, needs at least 80x24; writing plain output\n"},
      {25, 79, false, "korvelt: terminal is 79x25, needs at least 80x24; writing plain output\n"},
      {23, 80, false, "korvelt: terminal is 80x23, needs at least 80x24; writing plain output\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    testing::PseudoTerminal pty;
    ErrorPipe errors;
    ASSERT_TRUE(pty.ok() && errors.ok());
    ASSERT_TRUE(pty.SetSize(c.rows, c.columns));
    TextConsole console;

    const auto screen = ChooseScreenOutput(console, pty.terminal(), errors.writeEnd());
    EXPECT_EQ(dynamic_cast<TerminalScreen*>(screen.get()) != nullptr, c.live);
    EXPECT_EQ(dynamic_cast<PlainScreen*>(screen.get()) != nullptr, !c.live);
    EXPECT_EQ(errors.Drain(), c.why);
  }
}

TEST(ScreenChoiceTest, PipeGetsThePlainOutputSilently) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  ErrorPipe errors;
  TextConsole console;
  const auto screen = ChooseScreenOutput(console, out[1], errors.writeEnd());
  EXPECT_NE(dynamic_cast<PlainScreen*>(screen.get()), nullptr);
  EXPECT_EQ(errors.Drain(), "");
  close(out[0]);
  close(out[1]);
}

}  // namespace
}  // namespace korvelt
