/*
 * Checks, with a pipe in place of standard error, that Diagnostics writes lines at once until
 * HoldBack, then keeps them up to a size limit until they are taken or released.
 */
#include "conversion/diagnostics.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvelt {
namespace {

// What the other end of a pipe received, once the writing end is closed.
std::string Drain(int readFd) {
  std::string got;
  char buffer[65536];
  for (ssize_t n; (n = read(readFd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

TEST(DiagnosticsTest, HeldLinesWaitAndStayWithinTheirBound) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  {
    Diagnostics diagnostics(fds[1]);
    diagnostics.Write("at once");
    diagnostics.HoldBack();
    const std::string line(100, 'w');
    for (int i = 0; i < 1000; ++i) diagnostics.Write(line);  // far beyond the bound
    const std::vector<std::string> held = diagnostics.TakeHeld();
    std::size_t bytes = 0;
    for (const std::string& kept : held) bytes += kept.size();
    EXPECT_LE(bytes, Diagnostics::kHeldBytesLimit + 100);
    ASSERT_FALSE(held.empty());
    const std::size_t kept = held.size() - 1;
    // The last entry stands for the lines that were dropped: with 10 kept it tells of 990.
    EXPECT_EQ(held.back(), "korvelt: " + std::to_string(1000 - kept) +
                               " more lines for standard error were dropped");
    diagnostics.Write("held");
    diagnostics.Release();
    diagnostics.Write("after");
  }
  // Drain reads until the end of the data, which comes once no writing end is open.
  close(fds[1]);
  EXPECT_EQ(Drain(fds[0]), "at once\nheld\nafter\n");
  close(fds[0]);
}

}  // namespace
}  // namespace korvelt
