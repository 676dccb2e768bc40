#include "platform/writer_system.h"

#include <algorithm>

#include "platform/win32/system.h"

namespace korvelt {

int WriteEveryByte(const FileDescriptor& fd, std::string_view first, std::string_view second,
                   std::size_t largestWrite) {
  const HANDLE file = win32::HandleOf(fd.get());
  for (std::string_view piece : {first, second}) {
    while (!piece.empty()) {
      const auto size = static_cast<DWORD>(std::min(piece.size(), largestWrite));
      DWORD written = 0;
      if (!WriteFile(file, piece.data(), size, &written, nullptr)) {
        return static_cast<int>(GetLastError());
      }
      if (written == 0) return ERROR_DISK_FULL;  // a file that takes nothing more is full
      piece.remove_prefix(written);
    }
  }
  return 0;
}

int TruncateTo(const FileDescriptor& fd, std::uint64_t size) {
  const HANDLE file = win32::HandleOf(fd.get());
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

// Windows does not tell.
std::optional<std::chrono::nanoseconds> RunQueueWait() { return std::nullopt; }

bool ProcessRunsOnOneCpu() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  return (process & (process - 1)) == 0;
}

// Console control events come on a thread of their own; there is nothing to hold back.
std::thread StartThreadWithoutSignals(std::function<void()> run) {
  return std::thread(std::move(run));
}

}  // namespace korvelt
