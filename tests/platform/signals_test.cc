#include "platform/signals.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.h"

namespace korvelt {
namespace {

using testing::RunInChild;
using testing::StartChild;
using testing::WaitForChild;

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }
bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(SignalsTest, TerminatingSignalIsKeptAndThrown) {
  for (int signal : kTerminatingSignals) {
    SCOPED_TRACE(strsignal(signal));
    const int status = RunInChild([signal]() -> int {
      InstallSignalHandlers();
      if (PendingSignal() != 0) return 1;
      ThrowIfInterrupted();  // nothing pending: no throw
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
    const ssize_t got = read(fds[0], &byte, 1);  // nobody writes
    return got == -1 && errno == EINTR && PendingSignal() == SIGTERM ? 0 : 1;
  });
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
                          sigprocmask(SIG_BLOCK, &held, nullptr);
                          RaiseAgain(signal);
                        }),
                        signal));
  }
}

TEST(SignalsTest, SecondTerminatingSignalEndsAtOnce) {
  const int status = RunInChild([] {
    InstallSignalHandlers();
    raise(SIGINT);
    raise(SIGTERM);
    return 0;
  });
  EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
}

}  // namespace
}  // namespace korvelt
