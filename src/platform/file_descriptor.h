// The one owner of a file descriptor: it is closed exactly once, by whoever holds it last, so
// the classes that keep one need no move code of their own.
#pragma once

#include <utility>

namespace korvelt {

/// The standard streams, by the numbers every system gives them.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;

class FileDescriptor {
 public:
  FileDescriptor() = default;
  /// Takes ownership of fd; a negative fd makes a closed descriptor.
  explicit FileDescriptor(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      (void)Close();
      fd_ = other.Release();
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  /// Closes without reporting; call Close() where a failure matters.
  ~FileDescriptor() { (void)Close(); }

  bool isOpen() const { return fd_ >= 0; }
  /// The number, -1 when closed; still owned here.
  int get() const { return fd_; }

  /// Closes; gives 0, also when already closed, or the errno of close(2). The descriptor is
  /// gone in every case; after EINTR too, which Linux reports once the descriptor is released,
  /// so it counts as success.
  int Close() noexcept;
  /// Gives up ownership without closing; gives the number, -1 when closed.
  int Release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace korvelt
