// A file open for sequential reading: a plain descriptor, read front to back in blocks. It may be
// a FIFO or a slow device; a regular file tells its size, which the reader may map, but
// read() never relies on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_descriptor.h"

namespace korvelt {

/// Which file a descriptor is open on, whatever name led to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

/// The regular file that fd is open on (a standard stream sent to a file); nothing for a
/// terminal, a pipe, a device or a closed descriptor.
std::optional<FileIdentity> RegularFileOn(int fd);

class InputFile {
 public:
  InputFile() = default;
  /// hostPath: where the file lies on the host, for failure lines.
  InputFile(FileDescriptor fd, std::string dosPath, std::string hostPath = {});

  bool isOpen() const { return fd_.isOpen(); }
  /// The DOS path it was opened by, for failure texts ("\TEMP\IMPORT").
  const std::string& dosPath() const { return dosPath_; }
  /// The file it is open on; all zero when it was not open at construction.
  const FileIdentity& identity() const { return identity_; }
  const std::string& hostPath() const { return hostPath_; }
  /// A regular file, whose size() is known without reading it; a FIFO or a device is not.
  bool isRegularFile() const { return regularFile_; }
  /// A regular file's size when it was opened; 0 for any other file.
  std::uint64_t size() const { return size_; }
  /// A regular file's size now. Throws DosFailure (..., "reading") when the system cannot tell.
  std::uint64_t SizeNow() const;
  /// The descriptor, for mapping a regular file.
  const FileDescriptor& descriptor() const { return fd_; }

  /// Makes the next read start at offset; for a regular file. Throws as Read does.
  void SeekTo(std::uint64_t offset);

  /// Reads up to `size` bytes; gives 0 at the end of the file. A read interrupted by a
  /// terminating signal throws Interrupted; a device error throws DosFailure (..., "reading").
  std::size_t Read(char* buffer, std::size_t size);

  /// True when a read now would have to wait for data (a FIFO or terminal with nothing queued).
  bool WouldBlock() const;
  /// Waits until a read would not block, or until any signal arrives (a resize among them).
  void WaitUntilReadable() const;

  /// Nothing is lost when closing a file that was only read, so a failure is of no interest.
  void Close() { (void)fd_.Close(); }

 private:
  FileDescriptor fd_;
  std::string dosPath_;
  std::string hostPath_;
  bool regularFile_ = false;  // never keeps a read waiting
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

}  // namespace korvelt
