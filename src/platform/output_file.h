// A file open for sequential writing, with a large buffer of its own. A full buffer is written
// on a thread of its own while a second one fills, so a failed write shows at the next hand-over
// or at the closing. After a failed write the buffered bytes are dropped: what could not be
// written is lost to the full disk anyway, and closing the file afterwards must not fail a second
// time.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/background_writer.h"

namespace korvelt {

class OutputFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  OutputFile() = default;
  OutputFile(int fd, std::string dosPath);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  /// Closes without reporting; call Close() to learn of a failure.
  ~OutputFile();

  bool isOpen() const { return fd_ >= 0; }
  const std::string& dosPath() const { return dosPath_; }

  /// Appends the bytes and CR LF. Throws DosFailure (text, "writing", dosPath) when the disk
  /// is full or the device fails, and with "Bad file name or number" when no file is open. A
  /// signal does not cut a write short: what is buffered goes out whole.
  void WriteLine(std::string_view line) {
    // The common line fits the buffer: two copies and no call.
    if (buffer_ && line.size() + 2 <= kBufferSize - used_) {
      char* at = buffer_.get() + used_;
      if (!line.empty()) std::memcpy(at, line.data(), line.size());
      at[line.size()] = '\r';
      at[line.size() + 1] = '\n';
      used_ += line.size() + 2;
      return;
    }
    Write(line);
    Write("\r\n");
  }
  /// Appends bytes as they are; fails like WriteLine.
  void Write(std::string_view bytes);

  /// Writes out the buffer and closes; nothing when already closed. Throws like WriteLine (a
  /// failure of close(2) too); the descriptor is closed anyway.
  void Close();

 private:
  void Flush();
  /// Hands the full buffer to the writer and goes on with the spare one.
  void HandOver();
  /// Writes the buffer and then `extra`, after what was handed over; the buffer is empty
  /// afterwards, also on failure.
  void Send(std::string_view extra);
  [[noreturn]] void Fail(int error);
  void CloseQuietly() noexcept;

  int fd_ = -1;
  std::string dosPath_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::unique_ptr<char[]> spare_;  // the buffer being written, or free
  std::unique_ptr<BackgroundWriter> writer_;
  bool writesHere_ = false;  // no writer thread could be started
};

}  // namespace korvelt
