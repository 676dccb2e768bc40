/*
 * Exercises terminal detection, sizes, saved modes, the wait for a key, blocking writes and the
 * terminfo lookup against real pseudo terminals, pipes and a temporary directory. Calls that block
 * run in a child whose exit code carries the result. Terminal modes belong to the device and not
 * to a process, so the parent watches them change to learn that the child is ready for a key, and
 * checks afterwards that they are back.
 */
#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/child_process.h"
#include "platform/key_prompt.h"
#include "platform/signals.h"
#include "support/pseudo_terminal.h"

namespace korvelt {
namespace {

using testing::StartChild;
using testing::WaitForChild;

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// Gives each test a new pseudo terminal. A failed assertion in SetUp keeps the test body from
// running.
class PseudoTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()); }

  void SetSize(int rows, int columns) { ASSERT_TRUE(pty.SetSize(rows, columns)); }
  tcflag_t LocalModes() {
    termios modes{};
    tcgetattr(terminal, &modes);
    return modes.c_lflag;
  }
  /// True once the terminal reads single keys without echo, which WaitForKey sets up.
  bool WaitUntilKeyMode() {
    // Polls for at least 10 seconds in all, 2000 times 5 ms, before giving up.
    for (int i = 0; i < 2000; ++i) {
      if ((LocalModes() & (ICANON | ECHO)) == 0) return true;
      usleep(5000);
    }
    return false;
  }
  // What is written to the master side arrives at the terminal side as keyboard input.
  void Type(const char* keys) { ASSERT_GT(write(pty.master(), keys, strlen(keys)), 0); }

  // Has to stay declared before the descriptor below, which is initialized from it in declaration
  // order.
  testing::PseudoTerminal pty;
  const int terminal = pty.terminal();
};

TEST_F(PseudoTerminalTest, TellsATerminalFromOtherDescriptors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // A character device like a terminal, but not one, so the device kind alone must not decide.
  const int null = open("/dev/null", O_WRONLY);
  EXPECT_TRUE(IsTerminal(terminal));
  EXPECT_FALSE(IsTerminal(fds[1]));
  EXPECT_FALSE(IsTerminal(null));
  EXPECT_FALSE(IsTerminal(-1));
  const TerminalSize none = QueryTerminalSize(fds[1]);
  EXPECT_EQ(none.rows, 0);
  EXPECT_EQ(none.columns, 0);
  close(null);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(PseudoTerminalTest, TellsWhetherTwoDescriptorsAreTheSameTerminal) {
  const int again = dup(terminal);
  testing::PseudoTerminal other;
  ASSERT_TRUE(other.ok());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_TRUE(SameTerminal(terminal, again));
  EXPECT_FALSE(SameTerminal(terminal, other.terminal()));
  EXPECT_FALSE(SameTerminal(terminal, fds[1]));
  // Two ends of one pipe belong together but are not a terminal, so the answer is still false.
  EXPECT_FALSE(SameTerminal(fds[0], fds[1]));
  close(again);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(PseudoTerminalTest, QueriesTheSize) {
  const struct {
    int rows;
    int columns;
  } sizes[] = {{25, 80}, {24, 80}, {20, 70}, {50, 132}};
  for (const auto& s : sizes) {
    SetSize(s.rows, s.columns);
    const TerminalSize size = QueryTerminalSize(terminal);
    EXPECT_EQ(size.rows, s.rows);
    EXPECT_EQ(size.columns, s.columns);
  }
}

TEST_F(PseudoTerminalTest, ModesAreRestoredOnDemandAndOnDestruction) {
  const tcflag_t original = LocalModes();
  // If echo were off from the start, the comparisons after restoring could pass without anything
  // having been restored.
  ASSERT_NE(original & ECHO, 0u);
  {
    TerminalModes saved(terminal);
    ASSERT_TRUE(saved.saved());
    termios changed{};
    ASSERT_EQ(tcgetattr(terminal, &changed), 0);
    changed.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &changed), 0);
    saved.Restore();
    EXPECT_EQ(LocalModes(), original);
    // Changes the modes a second time, so the check after the block depends on the destructor and
    // not on the earlier Restore.
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &changed), 0);
  }
  EXPECT_EQ(LocalModes(), original);

  TerminalModes none(-1);
  EXPECT_FALSE(none.saved());
  none.Restore();
}

TEST_F(PseudoTerminalTest, WaitForKeyDiscardsTypedKeysAndReadsOneWithoutEcho) {
  const tcflag_t original = LocalModes();
  // This waits in the input queue before the child starts. If it were not discarded, the child
  // would exit with 't' instead of 'k'.
  Type("typed ahead\n");
  const pid_t child = StartChild([this] { return WaitForKey(terminal); });
  // The key may be typed only now; sent earlier, it could be thrown away with the text typed
  // ahead.
  ASSERT_TRUE(WaitUntilKeyMode());
  Type("k");
  EXPECT_TRUE(ExitedWith(WaitForChild(child), 'k'));
  EXPECT_EQ(LocalModes(), original);
}

TEST_F(PseudoTerminalTest, WaitForKeyRestoresTheModesWhenASignalEndsIt) {
  const tcflag_t original = LocalModes();
  const pid_t child = StartChild([this] {
    InstallSignalHandlers();
    try {
      WaitForKey(terminal);
    } catch (const Interrupted& interrupted) {
      // The modes must be back by the time the exception reaches the caller, not merely when the
      // process ends; code 2 reports that they are not.
      if ((LocalModes() & (ICANON | ECHO)) != (ICANON | ECHO)) return 2;
      return interrupted.signal == SIGTERM ? 0 : 3;
    }
    return 1;
  });
  ASSERT_TRUE(WaitUntilKeyMode());
  kill(child, SIGTERM);
  EXPECT_TRUE(ExitedWith(WaitForChild(child), 0));
  EXPECT_EQ(LocalModes(), original);
}

TEST_F(PseudoTerminalTest, WaitForKeyGivesUpWhenTheTerminalHangsUp) {
  const pid_t child = StartChild([this] {
    close(pty.master());  // the parent holds the only master left
    return WaitForKey(terminal) == -1 ? 0 : 1;
  });
  ASSERT_TRUE(WaitUntilKeyMode());
  // Closing the last master descriptor hangs the terminal up, which ends the child's wait with -1.
  pty.CloseMaster();
  EXPECT_TRUE(ExitedWith(WaitForChild(child), 0));
}

TEST(WriteFullyBlockingTest, WritesEverythingThroughPartialWritesAndInterruptions) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data(1 << 20, '\0');
  // The pattern repeats after 251 bytes, a prime, so a lost block of a power of two in size shifts
  // what follows. Index 36 gives 252 % 251 = 1.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 % 251);
  const pid_t writer = StartChild([&] {
    close(fds[0]);
    InstallSignalHandlers();  // SIGWINCH interrupts without restarting the write
    // The result is 0 on success and an error number otherwise, so it serves as the exit code.
    return WriteFullyBlocking(fds[1], data);
  });
  // While the parent held a write end, its read loop below would never see the end of the data.
  close(fds[1]);
  // The pipe is full long before the data is written: interrupt the writer a few times.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(testing::WaitUntilAsleep(writer));
    kill(writer, SIGWINCH);
    // Gives the writer time to wake and block again, so the next round does not see the old sleep.
    // Nothing is read until the loop is over, so the pipe stays full.
    usleep(2000);
  }
  std::string received;
  char buffer[65536];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) received.append(buffer, got);
  close(fds[0]);
  EXPECT_TRUE(ExitedWith(WaitForChild(writer), 0));
  EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
}

TEST(WriteFullyBlockingTest, FailsWhenTheReaderIsGone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const pid_t writer = StartChild([&] {
    // Without this, SIGPIPE would end the child before the write could return EPIPE.
    signal(SIGPIPE, SIG_IGN);
    return WriteFullyBlocking(fds[1], "lost") == EPIPE ? 0 : 1;
  });
  EXPECT_TRUE(ExitedWith(WaitForChild(writer), 0));
  close(fds[1]);
}

TEST(TerminalTypeTest, KnownWhereTheTerminfoDatabaseHasIt) {
  char directory[] = "/tmp/korvelt-terminfo-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string root = directory;
  // One entry under its first letter, one under the letter's hexadecimal code.
  ASSERT_EQ(system(("mkdir -p " + root + "/k " + root + "/6d && touch " + root +
                    "/k/korvelt-term " + root + "/6d/mine-term").c_str()),
            0);
  const char* previous = getenv("TERMINFO");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TERMINFO", directory, 1);
  // The letter 'm' has the code 6d, so mine-term is found in the second directory. An empty name
  // and one with a path in it must be unknown.
  const struct {
    const char* type;
    bool known;
  } cases[] = {
      {"korvelt-term", true}, {"mine-term", true},    {"no-such-terminal", false},
      {"", false},            {"../k/korvelt-term", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalTypeKnown(c.type), c.known) << c.type;
  // A variable that was unset is removed again and not left empty, since later tests share this
  // environment.
  if (previous != nullptr) {
    setenv("TERMINFO", saved.c_str(), 1);
  } else {
    unsetenv("TERMINFO");
  }
  EXPECT_EQ(system(("rm -rf " + root).c_str()), 0);
}

}  // namespace
}  // namespace korvelt
