// A stretch of a regular file mapped read-only, so that it is read in place instead of copied
// out by read(). A readable page lies on either side of it: scans may look a little before
// its start and past its end, whatever the file holds there. The file may shrink while it is
// mapped (another program truncates it): the window's pages past the new end then read as
// zeros and the window tells that it was cut short, where the process would otherwise die of
// SIGBUS.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "platform/file_descriptor.h"

namespace korvelt {

class FileWindow {
 public:
  /// The granule of offsets and sizes: the system's page size.
  static std::size_t PageSize();
  /// A window whose offset is a multiple of this is mapped fastest.
  static constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

  FileWindow() = default;
  FileWindow(FileWindow&& other) noexcept;
  FileWindow& operator=(FileWindow&& other) noexcept;
  FileWindow(const FileWindow&) = delete;
  FileWindow& operator=(const FileWindow&) = delete;
  ~FileWindow() { Unmap(); }

  /// Maps size bytes of the open file from offset, a multiple of PageSize(), after
  /// unmapping the window held so far. False when the system refuses (a file system that cannot
  /// map): then nothing is mapped. Only the last window mapped is watched for a shrinking file.
  bool Map(const FileDescriptor& file, std::uint64_t offset, std::size_t size);
  void Unmap();

  /// The window's first byte; one page before it and one page after its end are readable.
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  /// The file ended inside the window's pages while they were read: from the first page that
  /// was then touched past its end, the window holds zeros instead of the file's bytes.
  bool cutShort() const { return *cutShort_ != 0; }

 private:
  static constexpr std::sig_atomic_t kNeverCut = 0;

  char* region_ = nullptr;  // the guard page before, the file's pages, the guard page after
  std::size_t regionSize_ = 0;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  const volatile std::sig_atomic_t* cutShort_ = &kNeverCut;
};

}  // namespace korvelt
