// On Windows the export is read by ReadFile: a mapped view cannot have the readable pages on
// either side that the scans look into, and a view of a file that shrank ends the process in
// a way no handler here survives as the POSIX layer does.
#include "platform/file_window.h"

#include <utility>

#include "platform/win32/system.h"

namespace korvelt {

std::size_t FileWindow::PageSize() {
  static const auto size = [] {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return static_cast<std::size_t>(system.dwAllocationGranularity);
  }();
  return size;
}

FileWindow::FileWindow(FileWindow&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileWindow& FileWindow::operator=(FileWindow&& other) noexcept {
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  return *this;
}

bool FileWindow::Map(const FileDescriptor&, std::uint64_t, std::size_t) { return false; }

void FileWindow::Unmap() {}

}  // namespace korvelt
