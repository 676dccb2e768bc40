/*
 * Reads an input through Windows handles. The constructor records once whether the handle is a
 * disk file, its size and its identity; Read, SeekTo and SizeNow then work on the handle itself
 * and turn failures into DosFailure. For pipes, WouldBlock and WaitUntilReadable let a caller poll
 * before it reads.
 */
#include "platform/input_file.h"

#include <algorithm>
#include <utility>

#include "platform/dos_failure.h"
#include "platform/signals.h"
#include "platform/win32/system.h"

namespace korvelt {
namespace {

HANDLE HandleOf(const FileDescriptor& fd) { return win32::HandleOf(fd.get()); }

}  // namespace

std::optional<FileIdentity> RegularFileOn(int fd) {
  const HANDLE file = win32::HandleOf(fd);
  BY_HANDLE_FILE_INFORMATION information;
  // The order matters: a negative fd ends the test before any system call sees its handle.
  if (fd < 0 || GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return win32::IdentityOf(information);
}

InputFile::InputFile(FileDescriptor fd, std::string dosPath, std::string hostPath)
    : fd_(std::move(fd)), dosPath_(std::move(dosPath)), hostPath_(std::move(hostPath)) {
  if (!fd_.isOpen()) return;
  const HANDLE file = HandleOf(fd_);
  regularFile_ = GetFileType(file) == FILE_TYPE_DISK;
  BY_HANDLE_FILE_INFORMATION information;
  // When the system gives no information, as for a pipe, size and identity stay zero.
  if (!GetFileInformationByHandle(file, &information)) return;
  if (regularFile_) {
    // The high half is widened before the shift: high 1 and low 0 make 4294967296 bytes.
    size_ = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
  }
  identity_ = win32::IdentityOf(information);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
  ThrowIfInterrupted();
  DWORD got = 0;
  // ReadFile counts in 32 bits, so a request of 5 GiB is cut to 1 GiB; the caller must expect a
  // short read.
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (ReadFile(HandleOf(fd_), buffer, wanted, &got, nullptr)) return got;
  // Fetched at once, since later calls may overwrite the thread's last error.
  const DWORD error = GetLastError();
  // A pipe whose writer is gone has ended.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  // When a signal came during the failed read, the interruption is reported rather than the error.
  ThrowIfInterrupted();
  throw DosFailure::FromErrno(static_cast<int>(error), "reading", dosPath_, hostPath_);
}

std::uint64_t InputFile::SizeNow() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(fd_), &size)) {
    throw DosFailure::FromErrno(static_cast<int>(GetLastError()), "reading", dosPath_, hostPath_);
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::SeekTo(std::uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(HandleOf(fd_), to, nullptr, FILE_BEGIN)) {
    throw DosFailure::FromErrno(static_cast<int>(GetLastError()), "reading", dosPath_, hostPath_);
  }
}

bool InputFile::WouldBlock() const {
  if (!fd_.isOpen() || regularFile_ || GetFileType(HandleOf(fd_)) != FILE_TYPE_PIPE) return false;
  DWORD available = 0;
  // A failed peek, as on a pipe whose writer is gone, counts as not blocking, so the next Read
  // meets the end or the error.
  return PeekNamedPipe(HandleOf(fd_), nullptr, 0, nullptr, &available, nullptr) && available == 0;
}

// A pipe's handle cannot be waited on: a short pause, after which the caller looks again.
void InputFile::WaitUntilReadable() const {
  if (fd_.isOpen()) Sleep(10);
}

}  // namespace korvelt
