/*
 * Checks that a window shows the requested bytes of a file, that a descriptor which cannot be
 * mapped is refused, and that handling SIGBUS for guarded windows does not hide bus errors from
 * elsewhere. The last test needs a process that dies, so its bodies run in forked children and are
 * judged by the signal that ended them.
 */
#include "platform/file_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/signals.h"
#include "support/temp_drive.h"

namespace korvelt {
namespace {

// mmap takes only offsets that are multiples of the page size, so the tests build theirs from it.
const std::size_t kPage = FileWindow::PageSize();

TEST(FileWindowTest, MapsTheStretchAskedForWithAReadablePageOnEitherSide) {
  testing::TempDrive drive;
  std::string bytes;
  // 26 does not divide a page, so a window one page off shows other letters: with 4096 bytes, each
  // page starts 14 letters further on.
  for (std::size_t i = 0; i < 3 * kPage + 10; ++i) bytes += static_cast<char>('a' + i % 26);
  testing::WriteFile(drive / "file", bytes);
  const FileDescriptor file(::open((drive / "file").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(file.isOpen());
  FileWindow window;
  // A whole page, and the file's partial last page, which ends it.
  for (const auto& [offset, size] :
       {std::pair{kPage, kPage}, std::pair{3 * kPage, std::size_t{10}}}) {
    ASSERT_TRUE(window.Map(file, offset, size));
    ASSERT_EQ(window.size(), size);
    EXPECT_EQ(std::string_view(window.data(), size), std::string_view(bytes).substr(offset, size));
    // Outside the file's bytes: a fault here would end the test.
    const volatile char* before = window.data() - 1;
    // For the whole page this lies 65 bytes into the next one; for the 10-byte tail, at byte 75 of
    // its own page.
    const volatile char* after = window.data() + size + 65;
    (void)*before;
    (void)*after;
    EXPECT_FALSE(window.cutShort());
  }
}

TEST(FileWindowTest, AFileThatCannotBeMappedIsRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const FileDescriptor reading(fds[0]);
  FileWindow window;
  EXPECT_FALSE(window.Map(reading, 0, kPage));
  EXPECT_EQ(window.data(), nullptr);
  close(fds[1]);
}

// A SIGBUS that is not a guarded window's keeps its default action.
TEST(FileWindowTest, AnyOtherBusErrorEndsTheProcess) {
  testing::TempDrive drive;
  testing::WriteFile(drive / "file", std::string(2 * kPage, 'x'));
  const std::string path = drive / "file";
  const auto touchUnguarded = [&path] {
    FileWindow guarded;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!guarded.Map(file, 0, kPage)) return 1;
    // Mapped without FileWindow. Once the file is cut to nothing, touching the second page raises
    // SIGBUS.
    void* other = mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, file.get(), 0);
    if (other == MAP_FAILED || ::truncate(path.c_str(), 0) != 0) return 2;
    return static_cast<const volatile char*>(other)[kPage] == 'x' ? 3 : 4;
  };
  const auto raiseIt = [] {
    (void)GuardMappedFile(nullptr, nullptr);
    raise(SIGBUS);
    return 5;
  };
  for (const auto& body : {std::function<int()>(touchUnguarded), std::function<int()>(raiseIt)}) {
    const int status = testing::RunInChild([&body] {
      // The child is meant to die, and should leave no core dump.
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      return body();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) << status;
  }
}

}  // namespace
}  // namespace korvelt
