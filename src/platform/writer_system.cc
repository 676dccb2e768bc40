/*
 * Writes, cuts and measures through direct system calls. The two file functions work at the
 * descriptor's current offset and hand back errno, so a cut sets where the next write lands. The
 * two queries turn a failed call into "nothing" or false instead of an error. No state is kept
 * between calls.
 */
#include "platform/writer_system.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace korvelt {

int WriteEveryByte(const FileDescriptor& fd, std::string_view first, std::string_view second,
                   std::size_t largestWrite) {
  iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
  iovec* next = pieces;
  int left = 2;
  for (;;) {
    // Skipping empty pieces means a writev result of 0 can be read as a full file; this also needs
    // largestWrite above 0.
    while (left > 0 && next->iov_len == 0) {
      ++next;
      --left;
    }
    if (left == 0) return 0;
    iovec part[2];
    int parts = 0;
    // With pieces of 10 and 20 bytes and a largestWrite of 16, one call carries 10 and 6.
    for (std::size_t room = largestWrite; parts < left && room > 0; ++parts) {
      part[parts] = {next[parts].iov_base, std::min(next[parts].iov_len, room)};
      room -= part[parts].iov_len;
    }
    const ssize_t written = ::writev(fd.get(), part, parts);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;  // a file that takes nothing more is full
    auto rest = static_cast<std::size_t>(written);
    // If 13 of those 16 were written, the first piece is passed and the second starts 3 bytes
    // further on, with 17 left.
    for (; left > 0 && rest >= next->iov_len; ++next, --left) rest -= next->iov_len;
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + rest;
      next->iov_len -= rest;
    }
  }
}

int TruncateTo(const FileDescriptor& fd, std::uint64_t size) {
  // ftruncate leaves the offset alone; without the seek, a later write could leave a gap of zeros.
  if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      ::lseek(fd.get(), static_cast<off_t>(size), SEEK_SET) < 0) {
    return errno;
  }
  return 0;
}

// The kernel counts it as "<time on a CPU> <time waiting for one> <time slices>", in
// nanoseconds.
std::optional<std::chrono::nanoseconds> RunQueueWait() {
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[96];
  const ssize_t size = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (size <= 0) return std::nullopt;
  const char* const end = text + size;
  // from_chars skips no blanks, so parsing starts just past the first one: "5000 700 3" gives 700.
  const char* const blank = std::find(static_cast<const char*>(text), end, ' ');
  long long waited = 0;
  if (blank == end || std::from_chars(blank + 1, end, waited).ec != std::errc{}) {
    return std::nullopt;
  }
  return std::chrono::nanoseconds(waited);
}

bool ProcessRunsOnOneCpu() {
  cpu_set_t cpus;
  return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) == 1;
}

std::thread StartThreadWithoutSignals(std::function<void()> run) {
  // The thread takes the signal mask of the thread that starts it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  // Runs once the thread exists, and also when std::thread throws, so the caller's mask comes back
  // either way.
  struct Restore {
    const sigset_t& mask;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{before};
  return std::thread(std::move(run));
}

}  // namespace korvelt
