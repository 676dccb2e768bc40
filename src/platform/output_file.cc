#include "platform/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/background_writer.h"
#include "platform/dos_failure.h"

namespace korvelt {

OutputFile::OutputFile(int fd, std::string dosPath) : fd_(fd), dosPath_(std::move(dosPath)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dosPath_(std::move(other.dosPath_)),
      buffer_(std::move(other.buffer_)),
      used_(std::exchange(other.used_, 0)),
      spare_(std::move(other.spare_)),
      writer_(std::move(other.writer_)),
      writesHere_(other.writesHere_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = std::exchange(other.fd_, -1);
    dosPath_ = std::move(other.dosPath_);
    buffer_ = std::move(other.buffer_);
    used_ = std::exchange(other.used_, 0);
    spare_ = std::move(other.spare_);
    writer_ = std::move(other.writer_);
    writesHere_ = other.writesHere_;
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
    HandOver();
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
  writer_.reset();
  buffer_.reset();
  spare_.reset();
  const int result = ::close(std::exchange(fd_, -1));
  // After EINTR the descriptor is gone on Linux, and the data went out with the writes.
  if (result != 0 && errno != EINTR) throw DosFailure(DosErrorText(errno), "writing", dosPath_);
}

void OutputFile::Flush() { Send({}); }

// Bytes handed over or buffered are dropped whether or not their write succeeds: what a full
// disk refused is lost anyway, and keeping it would make the closing fail again for the same data.

void OutputFile::HandOver() {
  // A file that never fills its buffer is written at its closing, without a thread.
  if (!writer_ && !writesHere_) {
    try {
      writer_ = std::make_unique<BackgroundWriter>(fd_);
    } catch (const std::system_error&) {
      writesHere_ = true;  // no thread to be had: the buffers are written here instead
    }
  }
  if (!writer_) {
    Flush();
    return;
  }
  if (!spare_) spare_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const std::string_view buffered(buffer_.get(), used_);
  used_ = 0;
  if (const int error = writer_->Submit(buffered)) Fail(error);
  std::swap(buffer_, spare_);
}

void OutputFile::Send(std::string_view extra) {
  const std::string_view buffered(buffer_.get(), used_);
  used_ = 0;
  if (writer_) {
    if (const int error = writer_->Wait()) Fail(error);
  }
  if (const int error = WriteAll(fd_, buffered, extra)) Fail(error);
}

void OutputFile::Fail(int error) { throw DosFailure(DosErrorText(error), "writing", dosPath_); }

void OutputFile::CloseQuietly() noexcept {
  if (fd_ < 0) return;
  if (writer_) (void)writer_->Wait();
  writer_.reset();
  if (used_ > 0) WriteAll(fd_, {buffer_.get(), used_}, {});
  used_ = 0;
  buffer_.reset();
  spare_.reset();
  ::close(std::exchange(fd_, -1));
}

}  // namespace korvelt
