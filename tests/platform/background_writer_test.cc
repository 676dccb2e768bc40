#include "platform/background_writer.h"

#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace korvelt {
namespace {

constexpr std::size_t kFirst = BackgroundWriter::kFirstBufferSize;
constexpr std::size_t kMiddle = BackgroundWriter::kMiddleBufferSize;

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

// Lines of uneven lengths, some made in the buffer's room, fill buffers to the brim: every
// write but the last is a whole buffer, 64 KiB ones for the first megabyte and larger ones
// after it, so that each lands at an offset that is a multiple of its size; the megabyte
// buffers of a large file go out in writes of the largest size (one CPU keeps the middle ones).
TEST(BackgroundWriterTest, EveryWriteButTheLastIsAWholeBuffer) {
  MessageSocket socket;
  ASSERT_GE(socket.writing, 0);
  if (socket.largestMessage < kMiddle) GTEST_SKIP() << "no socket here takes a message so large";
  // Where the socket cannot take the largest writes, the file stays below the size that has them.
  const bool large = socket.largestMessage >= BackgroundWriter::kLargestWrite;
  const std::size_t total = large ? BackgroundWriter::kLargeFileSize + 3 * BackgroundWriter::kBufferSize + 12345
                                 : 3 * kMiddle * 4 + 12345;
  cpu_set_t cpus;
  const bool oneCpu = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
  const std::size_t largest = oneCpu ? kMiddle : BackgroundWriter::kLargestWrite;
  std::vector<std::size_t> writes;
  std::string received;
  std::thread reader([&] {
    std::vector<char> message(2 * BackgroundWriter::kBufferSize);
    for (;;) {
      const ssize_t size = ::recv(socket.reading, message.data(), message.size(), 0);
      if (size <= 0) return;
      writes.push_back(static_cast<std::size_t>(size));
      received.append(message.data(), static_cast<std::size_t>(size));
    }
  });
  std::string expected;
  {
    BackgroundWriter writer{FileDescriptor(socket.writing)};
    for (std::size_t i = 0; expected.size() < total; ++i) {
      // Now and then a line longer than a first buffer.
      std::string line(i % 50 == 49 ? kFirst + 999 : 700 + i * 37 % 1300, char('a' + i % 26));
      line += "\r\n";
      expected += line;
      if (i % 3 == 0) {
        const std::span<char> room = writer.Room();
        if (room.size() >= line.size()) {
          std::copy(line.begin(), line.end(), room.begin());
          writer.Commit(line.size());
          continue;
        }
      }
      ASSERT_EQ(writer.Append(line), 0);
    }
    ASSERT_EQ(writer.Close(), 0);
  }
  reader.join();
  EXPECT_TRUE(received == expected) << received.size() << " bytes received of " << expected.size();
  ASSERT_FALSE(writes.empty());
  std::size_t offset = 0;
  for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
    const std::size_t whole = offset < BackgroundWriter::kBufferSize    ? kFirst
                              : offset < BackgroundWriter::kLargeFileSize ? kMiddle
                                                                          : largest;
    EXPECT_EQ(writes[i], whole) << "write " << i << " at " << offset;
    offset += writes[i];
  }
  EXPECT_LE(writes.back(), BackgroundWriter::kLargestWrite);
}

}  // namespace
}  // namespace korvelt
