#include "platform/file_descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <utility>

namespace korvelt {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Two fresh descriptors: the read and write ends of a pipe.
std::pair<int, int> TwoDescriptors() {
  int ends[2];
  if (::pipe(ends) != 0) return {-1, -1};
  return {ends[0], ends[1]};
}

TEST(FileDescriptorTest, EachDescriptorIsClosedOnceByItsLastOwner) {
  const auto [a, b] = TwoDescriptors();
  ASSERT_GE(a, 0);
  {
    FileDescriptor first(a);
    FileDescriptor moved(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(moved.get(), a);
    FileDescriptor second(b);
    moved = std::move(second);  // gives up a, takes b
    EXPECT_FALSE(IsOpen(a));
    EXPECT_TRUE(IsOpen(b));
  }
  EXPECT_FALSE(IsOpen(b));
}

TEST(FileDescriptorTest, CloseReportsOnceAndReleaseKeepsTheDescriptorOpen) {
  const auto [a, b] = TwoDescriptors();
  ASSERT_GE(a, 0);
  FileDescriptor closing(a);
  EXPECT_EQ(closing.Close(), 0);
  EXPECT_FALSE(IsOpen(a));
  EXPECT_EQ(closing.Close(), 0);                // already closed: nothing to do
  EXPECT_EQ(FileDescriptor(a).Close(), EBADF);  // a number nobody holds any more

  {
    FileDescriptor released(b);
    EXPECT_EQ(released.Release(), b);
    EXPECT_FALSE(released.isOpen());
  }
  EXPECT_TRUE(IsOpen(b));
  ::close(b);
  EXPECT_FALSE(FileDescriptor(-5).isOpen());
}

}  // namespace
}  // namespace korvelt
