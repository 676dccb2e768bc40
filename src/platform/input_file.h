// A file open for sequential reading: a plain descriptor, read front to back in blocks. It may be
// a FIFO or a slow device, so it is never mapped and its size is never asked.
#pragma once

#include <cstddef>
#include <string>

namespace korvelt {

class InputFile {
 public:
  InputFile() = default;
  InputFile(int fd, std::string dosPath);
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool isOpen() const { return fd_ >= 0; }
  /// The DOS path it was opened by, for failure texts ("\TEMP\IMPORT").
  const std::string& dosPath() const { return dosPath_; }

  /// Reads up to `size` bytes; gives 0 at the end of the file. A read interrupted by a
  /// terminating signal throws Interrupted; a device error throws DosFailure (..., "reading").
  std::size_t Read(char* buffer, std::size_t size);

  /// True when a read now would have to wait for data (a FIFO or terminal with nothing queued).
  bool WouldBlock() const;
  /// Waits until a read would not block, or until any signal arrives (a resize among them).
  void WaitUntilReadable() const;

  void Close();

 private:
  int fd_ = -1;
  std::string dosPath_;
  bool regularFile_ = false;  // never keeps a read waiting
};

}  // namespace korvelt
