#include "platform/file_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/signals.h"

namespace korvelt {

std::size_t FileWindow::PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

FileWindow::FileWindow(FileWindow&& other) noexcept
    : region_(std::exchange(other.region_, nullptr)),
      regionSize_(std::exchange(other.regionSize_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      cutShort_(std::exchange(other.cutShort_, &kNeverCut)) {}

FileWindow& FileWindow::operator=(FileWindow&& other) noexcept {
  if (this != &other) {
    Unmap();
    region_ = std::exchange(other.region_, nullptr);
    regionSize_ = std::exchange(other.regionSize_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    cutShort_ = std::exchange(other.cutShort_, &kNeverCut);
  }
  return *this;
}

bool FileWindow::Map(const FileDescriptor& file, std::uint64_t offset, std::size_t size) {
  Unmap();
  const std::size_t page = PageSize();
  const std::size_t filePages = (size + page - 1) / page * page;
  // The file's pages start on a huge page's boundary: where the file system caches them in
  // huge pages too, each is mapped by one fault instead of one per 16 pages.
  const std::size_t alignment = std::max(kHugePageSize, page);
  const std::size_t regionSize = filePages + alignment + 2 * page;
  // Anonymous pages around the file's: they read as zeros, and nothing past the file's end is
  // ever touched in the file's own mapping, where it would be a SIGBUS.
  void* region = mmap(nullptr, regionSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return false;
  const auto first = reinterpret_cast<char*>(
      (reinterpret_cast<std::uintptr_t>(region) + page + alignment - 1) & ~(alignment - 1));
  if (filePages > 0 && mmap(first, filePages, PROT_READ, MAP_SHARED | MAP_FIXED, file.get(),
                            static_cast<off_t>(offset)) == MAP_FAILED) {
    munmap(region, regionSize);
    return false;
  }
  region_ = static_cast<char*>(region);
  regionSize_ = regionSize;
  data_ = first;
  size_ = size;
  cutShort_ = GuardMappedFile(first, first + filePages);
  return true;
}

void FileWindow::Unmap() {
  if (region_ == nullptr) return;
  StopGuardingMappedFile(data_);
  munmap(region_, regionSize_);
  region_ = nullptr;
  regionSize_ = 0;
  data_ = nullptr;
  size_ = 0;
  cutShort_ = &kNeverCut;
}

}  // namespace korvelt
