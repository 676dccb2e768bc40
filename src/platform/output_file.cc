#include "platform/output_file.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos_failure.h"

namespace korvelt {
namespace {

// Writes every byte of both pieces, through partial writes and interruptions alike: a signal
// ends the run, and what was buffered before it still belongs in the file. Gives 0 or errno.
int WriteAll(int fd, std::string_view first, std::string_view second) {
  iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                     {const_cast<char*>(second.data()), second.size()}};
  iovec* next = pieces;
  int left = 2;
  for (;;) {
    while (left > 0 && next->iov_len == 0) {
      ++next;
      --left;
    }
    if (left == 0) return 0;
    const ssize_t written = ::writev(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;  // a file that takes nothing more is full
    auto rest = static_cast<std::size_t>(written);
    for (; left > 0 && rest >= next->iov_len; ++next, --left) rest -= next->iov_len;
    if (left > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + rest;
      next->iov_len -= rest;
    }
  }
}

}  // namespace

OutputFile::OutputFile(int fd, std::string dosPath) : fd_(fd), dosPath_(std::move(dosPath)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dosPath_(std::move(other.dosPath_)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = std::exchange(other.fd_, -1);
    dosPath_ = std::move(other.dosPath_);
    buffer_ = std::move(other.buffer_);
    used_ = std::exchange(other.used_, 0);
  }
  return *this;
}

OutputFile::~OutputFile() { CloseQuietly(); }

void OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw DosFailure(DosErrorText(EBADF), "writing", dosPath_);
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  if (bytes.size() > kBufferSize - used_) {
    if (bytes.size() >= kBufferSize) {
      // Too long to buffer: goes out at once, right behind what is buffered.
      Send(bytes);
      return;
    }
    Flush();
  }
  if (bytes.empty()) return;
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    CloseQuietly();
    throw;
  }
  buffer_.reset();
  const int result = ::close(std::exchange(fd_, -1));
  // After EINTR the descriptor is gone on Linux, and the data went out with the writes.
  if (result != 0 && errno != EINTR) throw DosFailure(DosErrorText(errno), "writing", dosPath_);
}

void OutputFile::Flush() { Send({}); }

void OutputFile::Send(std::string_view extra) {
  const std::string_view buffered(buffer_.get(), used_);
  // Dropped whether or not the write succeeds: bytes a full disk refused are lost anyway, and
  // keeping them would make the closing fail again for the same data.
  used_ = 0;
  if (const int error = WriteAll(fd_, buffered, extra)) {
    throw DosFailure(DosErrorText(error), "writing", dosPath_);
  }
}

void OutputFile::CloseQuietly() noexcept {
  if (fd_ < 0) return;
  if (used_ > 0) WriteAll(fd_, {buffer_.get(), used_}, {});
  used_ = 0;
  buffer_.reset();
  ::close(std::exchange(fd_, -1));
}

}  // namespace korvelt
