#include "platform/background_writer.h"

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korvelt {
namespace {

constexpr std::size_t kFirst = kWriterPolicy.firstBuffer;
constexpr std::size_t kMiddle = kWriterPolicy.middleBuffer;

// A socket that keeps each write as one message, so that what reaches the other end shows how
// the bytes were cut into writes.
struct MessageSocket {
  int writing = -1, reading = -1;
  std::size_t largestMessage = 0;  // about

  MessageSocket() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) return;
    writing = ends[0];
    reading = ends[1];
    // Past the system's cap where the process may (as root), else up to it; doubled either way.
    int size = 2 << 20;
    if (::setsockopt(writing, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) {
      (void)::setsockopt(writing, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    socklen_t length = sizeof size;
    if (::getsockopt(writing, SOL_SOCKET, SO_SNDBUF, &size, &length) == 0 && size > 4096) {
      largestMessage = static_cast<std::size_t>(size) - 4096;
    }
  }
  ~MessageSocket() {
    if (reading >= 0) ::close(reading);
  }
};

// What reached the other end of a MessageSocket, and in which writes.
struct Written {
  std::string expected;
  std::string received;
  std::vector<std::size_t> writes;
};

// Lines of uneven lengths, some made in the buffer's room, up to total bytes.
Written WriteLines(MessageSocket& socket, std::size_t total,
                   const WriterPolicy& policy = kWriterPolicy) {
  Written out;
  std::thread reader([&] {
    std::vector<char> message(2 * kWriterPolicy.largeBuffer);
    for (;;) {
      const ssize_t size = ::recv(socket.reading, message.data(), message.size(), 0);
      if (size <= 0) return;
      out.writes.push_back(static_cast<std::size_t>(size));
      out.received.append(message.data(), static_cast<std::size_t>(size));
    }
  });
  {
    BackgroundWriter writer{FileDescriptor(socket.writing), policy};
    for (std::size_t i = 0; out.expected.size() < total; ++i) {
      // Now and then a line longer than a first buffer.
      std::string line(i % 50 == 49 ? kFirst + 999 : 700 + i * 37 % 1300, char('a' + i % 26));
      line += "\r\n";
      out.expected += line;
      if (i % 3 == 0) {
        const std::span<char> room = writer.Room();
        if (room.size() >= line.size()) {
          std::copy(line.begin(), line.end(), room.begin());
          writer.Commit(line.size());
          continue;
        }
      }
      EXPECT_EQ(writer.Append(line), 0);
    }
    EXPECT_EQ(writer.Close(), 0);
  }
  reader.join();
  return out;
}

// Every write but the last is whole(offset) bytes, and the last no more than the largest write.
void ExpectWholeWrites(const Written& written,
                       const std::function<std::size_t(std::size_t)>& whole) {
  EXPECT_TRUE(written.received == written.expected)
      << written.received.size() << " bytes received of " << written.expected.size();
  ASSERT_FALSE(written.writes.empty());
  std::size_t offset = 0;
  for (std::size_t i = 0; i + 1 < written.writes.size(); ++i) {
    EXPECT_EQ(written.writes[i], whole(offset)) << "write " << i << " at " << offset;
    offset += written.writes[i];
  }
  EXPECT_LE(written.writes.back(), kWriterPolicy.largestWrite);
}

bool OnOneCpu() {
  cpu_set_t cpus;
  return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
}

// Buffers go out filled to the brim: every write but the last is a whole buffer, 64 KiB ones
// for the first megabyte and larger ones after it, so that each lands at an offset that is a
// multiple of its size; the megabyte buffers of a large file go out in writes of the largest
// size (one CPU keeps the middle ones).
TEST(BackgroundWriterTest, EveryWriteButTheLastIsAWholeBuffer) {
  MessageSocket socket;
  ASSERT_GE(socket.writing, 0);
  if (socket.largestMessage < kMiddle) GTEST_SKIP() << "no socket here takes a message so large";
  // Where the socket cannot take the largest writes, the file stays below the size that has them.
  const bool large = socket.largestMessage >= kWriterPolicy.largestWrite;
  const std::size_t total =
      large ? kWriterPolicy.largeFileFrom + 3 * kWriterPolicy.largeBuffer + 12345
            : 3 * kMiddle * 4 + 12345;
  const std::size_t largest = OnOneCpu() ? kMiddle : kWriterPolicy.largestWrite;
  // A thread that keeps its work however long it waits for a CPU, as it may in a busy test run.
  WriterPolicy patient = kWriterPolicy;
  patient.crowdedPercent = 1000;
  ExpectWholeWrites(WriteLines(socket, total, patient), [&](std::size_t offset) {
    return offset < kWriterPolicy.threadFrom      ? kFirst
           : offset < kWriterPolicy.largeFileFrom ? kMiddle
                                                  : largest;
  });
}

// A thread that waits for a CPU as much as this policy allows hands the writing back after its
// first check: the rest of the file is written here, through the middle buffers, even where a
// file that large would have the thread's largest writes.
TEST(BackgroundWriterTest, AThreadWithoutACpuOfItsOwnHandsTheWritingBack) {
  if (::access("/proc/thread-self/schedstat", R_OK) != 0)
    GTEST_SKIP() << "the kernel tells no run-queue wait";
  MessageSocket socket;
  ASSERT_GE(socket.writing, 0);
  if (socket.largestMessage < kMiddle) GTEST_SKIP() << "no socket here takes a message so large";
  WriterPolicy crowded = kWriterPolicy;
  crowded.crowdedPercent = 0;
  const std::size_t total = kWriterPolicy.largeFileFrom + 3 * kWriterPolicy.largeBuffer + 12345;
  ExpectWholeWrites(WriteLines(socket, total, crowded), [](std::size_t offset) {
    return offset < kWriterPolicy.threadFrom ? kFirst : kMiddle;
  });
}

}  // namespace
}  // namespace korvelt
