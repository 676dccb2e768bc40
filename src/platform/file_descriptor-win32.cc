/*
 * Closes Windows handles held as descriptor numbers, and converts text between a code page and
 * UTF-16. Both conversions give an empty string when the system refuses.
 */
#include "platform/file_descriptor.h"

#include "platform/win32/system.h"

namespace korvelt {

int FileDescriptor::Close() noexcept {
  // Ownership goes first, so a failed close is not tried again by the destructor.
  const int fd = Release();
  if (fd < 0 || CloseHandle(win32::HandleOf(fd))) return 0;
  return static_cast<int>(GetLastError());
}

namespace win32 {

std::wstring Wide(std::string_view bytes, UINT codePage) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // One wide character per byte is room enough for UTF-8: a two-byte letter makes one unit, a
  // four-byte character two. The resize then cuts the text to what was made.
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  const int made = MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), size);
  text.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return text;
}

std::string Narrow(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The first call only measures; the second fills a buffer of exactly that size.
  const int needed =
      WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
  if (needed > 0) {
    WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
  }
  return bytes;
}

}  // namespace win32
}  // namespace korvelt
