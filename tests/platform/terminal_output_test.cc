/*
 * Checks that output to a terminal that is stopped, slow or gone neither blocks where it must not
 * nor loses bytes. WriteWhatFits returns how many bytes it took, and WriteUntilSignal returns
 * whether all were taken before a signal came. The writes that have to wait run in a child, so the
 * parent can see it fall asleep and then send a signal or start reading.
 */
#include "platform/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/child_process.h"
#include "platform/signals.h"
#include "support/pseudo_terminal.h"

namespace korvelt {
namespace {

using testing::StartChild;
using testing::WaitForChild;

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// Bytes a terminal passes unchanged, more than it queues.
std::string Frame() {
  // These 262144 bytes repeat the alphabet, so index 27 holds 'b' and most lost or misplaced
  // pieces show up in a comparison.
  std::string bytes(256 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// Gives up after 5 seconds without data, so a writer that stalls yields a short string and a
// failed comparison instead of a hanging test.
std::string DrainMaster(int master, std::size_t expected) {
  std::string received;
  char buffer[65536];
  while (received.size() < expected) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) break;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

TEST(TerminalOutputTest, StoppedTerminalHoldsUpNeitherTheWritesNorASignal) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(tcflow(pty.terminal(), TCOOFF), 0);  // as after Ctrl-S
  const std::string frame = Frame();
  const pid_t child = StartChild([&] {
    InstallSignalHandlers();
    TerminalOutput output(pty.terminal());
    if (!output.ownDescriptor()) return 1;
    // Had the whole frame fitted, the waiting write below would prove nothing.
    if (output.WriteWhatFits(frame) >= frame.size()) return 2;
    // The shell's open file description is left as it was.
    if ((fcntl(pty.terminal(), F_GETFL) & O_NONBLOCK) != 0) return 3;
    const bool all = output.WriteUntilSignal(frame);
    return !all && PendingSignal() == SIGTERM ? 0 : 4;
  });
  ASSERT_TRUE(testing::WaitUntilAsleep(child));
  kill(child, SIGTERM);
  EXPECT_TRUE(ExitedWith(WaitForChild(child), 0)) << "a write that waits would be killed here";
}

TEST(TerminalOutputTest, WaitingWriteDeliversEveryByteOnceTheTerminalGoesOn) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const std::string frame = Frame();
  const pid_t child = StartChild([&] {
    InstallSignalHandlers();
    TerminalOutput output(pty.terminal());
    return output.WriteUntilSignal(frame) ? 0 : 1;
  });
  // The writer waits for a terminal whose reader is slow to start.
  ASSERT_TRUE(testing::WaitUntilAsleep(child));
  // Reading has to come before WaitForChild, since the writer cannot finish until the queue is
  // emptied. The plain comparison keeps a failure from printing both frames.
  EXPECT_TRUE(DrainMaster(pty.master(), frame.size()) == frame);
  EXPECT_TRUE(ExitedWith(WaitForChild(child), 0));
}

TEST(TerminalOutputTest, TerminalThatHungUpTakesEverything) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  TerminalOutput output(pty.terminal());
  pty.CloseMaster();
  // The 4 is the length of "lost": bytes for a vanished terminal count as taken, so a caller has
  // no rest to retry.
  EXPECT_EQ(output.WriteWhatFits("lost"), 4u);
  EXPECT_TRUE(output.WriteUntilSignal("lost too"));
}

TEST(TerminalOutputTest, SharedDescriptorIsWrittenOnlyWhereThereIsRoom) {
  // A pipe cannot be opened anew: the writes go through the given descriptor.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string frame = Frame();
  {
    TerminalOutput output(fds[1]);
    EXPECT_FALSE(output.ownDescriptor());
    // Nobody reads the pipe, so the first call takes part of the frame and the second finds no
    // room and takes 0.
    const std::size_t taken = output.WriteWhatFits(frame);
    EXPECT_GT(taken, 0u);
    EXPECT_LT(taken, frame.size()) << "a full pipe must not be waited for";
    EXPECT_EQ(output.WriteWhatFits(frame), 0u);
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace korvelt
