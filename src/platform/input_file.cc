/*
 * Reads an input through a POSIX descriptor. The constructor records the file's kind, size and
 * identity from one fstat; Read, SeekTo and SizeNow go to the descriptor each time and throw
 * DosFailure on errors. WouldBlock and WaitUntilReadable ask poll, without waiting and without a
 * time limit.
 */
#include "platform/input_file.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos_failure.h"
#include "platform/signals.h"

namespace korvelt {

std::optional<FileIdentity> RegularFileOn(int fd) {
  struct stat status;
  // A closed descriptor needs no test of its own: fstat fails on it.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

InputFile::InputFile(FileDescriptor fd, std::string dosPath, std::string hostPath)
    : fd_(std::move(fd)), dosPath_(std::move(dosPath)), hostPath_(std::move(hostPath)) {
  struct stat status;
  // On this early return the size and identity stay zero and the file counts as not regular.
  if (!fd_.isOpen() || ::fstat(fd_.get(), &status) != 0) return;
  regularFile_ = S_ISREG(status.st_mode);
  if (regularFile_) size_ = static_cast<std::uint64_t>(status.st_size);
  identity_ = {static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    // Checked before each block too: a regular file's read is never interrupted, and a long
    // export must still stop soon after a signal.
    ThrowIfInterrupted();
    const ssize_t count = ::read(fd_.get(), buffer, size);
    if (count >= 0) return static_cast<std::size_t>(count);
    // After EINTR the loop goes round: ThrowIfInterrupted ends it for a terminating signal, while
    // any other signal just repeats the read.
    if (errno != EINTR) throw DosFailure::FromErrno(errno, "reading", dosPath_, hostPath_);
  }
}

std::uint64_t InputFile::SizeNow() const {
  struct stat status;
  if (::fstat(fd_.get(), &status) != 0)
    throw DosFailure::FromErrno(errno, "reading", dosPath_, hostPath_);
  return static_cast<std::uint64_t>(status.st_size);
}

void InputFile::SeekTo(std::uint64_t offset) {
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw DosFailure::FromErrno(errno, "reading", dosPath_, hostPath_);
  }
}

bool InputFile::WouldBlock() const {
  if (!fd_.isOpen() || regularFile_) return false;
  pollfd request{fd_.get(), POLLIN, 0};
  // Only 0, nothing ready, means blocking. A hang-up or an error counts as ready, so the caller
  // goes on to Read and learns of it there.
  return ::poll(&request, 1, 0) == 0;
}

void InputFile::WaitUntilReadable() const {
  if (!fd_.isOpen()) return;
  pollfd request{fd_.get(), POLLIN, 0};
  (void)::poll(&request, 1, -1);  // EINTR included: the caller looks at what arrived
}

}  // namespace korvelt
