/*
 * Runs the signal handling in child processes, because the handlers, the pending signal and the
 * default actions belong to a whole process and would otherwise reach the test runner. A child
 * reports through its exit code, where 0 means success and another number names the step that
 * failed, or through the signal that ended it. The handlers are installed before a signal is
 * raised or sent. Where the parent sends the signal, it first waits until the child is asleep or
 * stopped.
 */
#include "platform/signals.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/child_process.h"

namespace korvelt {
namespace {

using testing::RunInChild;
using testing::StartChild;
using testing::WaitForChild;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// WTERMSIG means something only for a process that a signal ended, so WIFSIGNALED is asked first.
// A child that exits normally with code 2 therefore does not count as ended by SIGINT.
bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(SignalsTest, TerminatingSignalIsKeptAndThrown) {
  for (int signal : kTerminatingSignals) {
    SCOPED_TRACE(strsignal(signal));
    // Exit code 1 means a signal was pending too early, 2 that it was not recorded, 3 that the
    // exception carried another number, 4 that nothing was thrown.
    const int status = RunInChild([signal]() -> int {
      InstallSignalHandlers();
      if (PendingSignal() != 0) return 1;
      ThrowIfInterrupted();  // nothing pending: no throw
      // In a single-threaded process raise returns after the handler has run, so the next line
      // needs no wait.
      raise(signal);
      if (PendingSignal() != signal) return 2;
      try {
        ThrowIfInterrupted();
      } catch (const Interrupted& interrupted) {
        return interrupted.signal == signal ? 0 : 3;
      }
      return 4;
    });
    EXPECT_TRUE(ExitedWith(status, 0)) << status;
  }
}

TEST(SignalsTest, SignalIgnoredAtStartStaysIgnored) {
  for (int ignored : kTerminatingSignals) {
    SCOPED_TRACE(strsignal(ignored));
    const int status = RunInChild([ignored]() -> int {
      // Must come before InstallSignalHandlers, which has to find the signal ignored already, as a
      // program started under nohup finds SIGHUP.
      signal(ignored, SIG_IGN);
      InstallSignalHandlers();
      raise(ignored);
      if (PendingSignal() != 0) return 1;
      // The others are still taken over.
      const int other = ignored == SIGINT ? SIGTERM : SIGINT;
      raise(other);
      return PendingSignal() == other ? 0 : 2;
    });
    EXPECT_TRUE(ExitedWith(status, 0)) << status;
  }
}

TEST(SignalsTest, SignalCutsABlockingReadShort) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = StartChild([&fds] {
    InstallSignalHandlers();
    char byte;
    // Both processes still hold the write end, so the read blocks instead of returning 0 for end
    // of file.
    const ssize_t got = read(fds[0], &byte, 1);  // nobody writes
    return got == -1 && errno == EINTR && PendingSignal() == SIGTERM ? 0 : 1;
  });
  // A signal sent before the child sleeps in read could be handled too early, and the read would
  // then wait for good.
  ASSERT_TRUE(testing::WaitUntilAsleep(child));
  kill(child, SIGTERM);
  EXPECT_TRUE(ExitedWith(WaitForChild(child), 0)) << "a restarted read would hang here";
  close(fds[0]);
  close(fds[1]);
}

TEST(SignalsTest, ResizeIsTakenOnceAndDoesNotTerminate) {
  const int status = RunInChild([] {
    InstallSignalHandlers();
    if (TakeResizeRequest()) return 1;
    // The default action of SIGWINCH is to do nothing, so without a handler the child would exit
    // with 2.
    raise(SIGWINCH);
    if (!TakeResizeRequest()) return 2;
    if (TakeResizeRequest()) return 3;
    return PendingSignal() == 0 ? 0 : 4;
  });
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
}

TEST(SignalsTest, ClosedReaderGivesEpipeInsteadOfEndingTheProgram) {
  const int status = RunInChild([] {
    InstallSignalHandlers();
    int fds[2];
    if (pipe(fds) != 0) return 1;
    // With the last read end closed, a write raises SIGPIPE, whose default action would end the
    // child before it could return a code.
    close(fds[0]);
    return write(fds[1], "x", 1) == -1 && errno == EPIPE ? 0 : 2;
  });
  EXPECT_TRUE(ExitedWith(status, 0)) << status;
}

TEST(SignalsTest, RaiseAgainEndsTheProcessByTheSignal) {
  for (int signal : kTerminatingSignals) {
    SCOPED_TRACE(strsignal(signal));
    EXPECT_TRUE(EndedBy(RunInChild([signal]() -> int {
                          InstallSignalHandlers();
                          raise(signal);
                          RaiseAgain(PendingSignal());
                        }),
                        signal));
    // Also when the signal is held back where the program ends.
    EXPECT_TRUE(EndedBy(RunInChild([signal]() -> int {
                          InstallSignalHandlers();
                          sigset_t held;
                          sigemptyset(&held);
                          sigaddset(&held, signal);
                          // A blocked signal stays pending and does not end the process, so
                          // RaiseAgain has to get it delivered for EndedBy to hold.
                          sigprocmask(SIG_BLOCK, &held, nullptr);
                          RaiseAgain(signal);
                        }),
                        signal));
  }
}

TEST(SignalsTest, SecondTerminatingSignalLeavesTheFirstToFinish) {
  const int status = RunInChild([] {
    InstallSignalHandlers();
    raise(SIGINT);
    raise(SIGTERM);
    return PendingSignal() == SIGINT ? 0 : 1;
  });
  EXPECT_TRUE(ExitedWith(status, 0)) << "the closing of the first one must not be cut short";
}

// The child leads a process group of its own, which its parent (the test) keeps from being
// orphaned: the kernel lets SIGTSTP stop it.
pid_t StartLeavingChild(int fd, int signal) {
  return StartChild([fd, signal] {
    setpgid(0, 0);
    // SIGQUIT dumps core by default; a limit of 0 keeps the child from leaving a core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    InstallSignalHandlers();
    SetTerminalLeaving(fd, "given back");
    // With SIGTSTP the child stops in this call and goes on to the next line after SIGCONT. With
    // SIGQUIT it ends here.
    raise(signal);
    return TakeRedrawRequest() ? 0 : 1;
  });
}

// Returns an empty string both at end of file and when a non-blocking pipe holds nothing, where
// read gives -1.
std::string ReadAvailable(int fd) {
  char buffer[64];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
}

TEST(SignalsTest, StopAndQuitGiveTheTerminalBackBeforeTheirDefaultAction) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);

  const pid_t stopped = StartLeavingChild(fds[1], SIGTSTP);
  int status = 0;
  // WUNTRACED makes waitpid report a child that has stopped; without it the call would wait for
  // the child to end.
  ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
  EXPECT_TRUE(WIFSTOPPED(status) && WSTOPSIG(status) == SIGTSTP) << status;
  EXPECT_EQ(ReadAvailable(fds[0]), "given back");
  kill(stopped, SIGCONT);
  EXPECT_TRUE(ExitedWith(WaitForChild(stopped), 0)) << "continued, it knows to redraw";

  const pid_t quit = StartLeavingChild(fds[1], SIGQUIT);
  EXPECT_TRUE(EndedBy(WaitForChild(quit), SIGQUIT));
  EXPECT_EQ(ReadAvailable(fds[0]), "given back");

  // Ignored at start, neither is taken over.
  for (const int signal : {SIGTSTP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    // The captured variable hides the function of the same name, hence the qualified call to
    // ::signal.
    const int ignored = RunInChild([fd = fds[1], signal] {
      ::signal(signal, SIG_IGN);
      InstallSignalHandlers();
      SetTerminalLeaving(fd, "given back");
      raise(signal);
      return 0;
    });
    EXPECT_TRUE(ExitedWith(ignored, 0)) << ignored;
    EXPECT_EQ(ReadAvailable(fds[0]), "");
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace korvelt
