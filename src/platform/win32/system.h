// What the Windows twins of the platform layer share: the handles behind the layer's
// descriptor numbers, and text between the program's bytes and the system's UTF-16.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/input_file.h"

namespace korvelt::win32 {

/// The handle behind a descriptor number: 0, 1 and 2 are the standard streams, which no handle
/// of a file ever is (handles are multiples of four); any other number is a handle's value,
/// which 64-bit Windows keeps within 32 bits.
inline HANDLE HandleOf(int fd) {
  switch (fd) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return fd < 0 ? INVALID_HANDLE_VALUE : LongToHandle(fd);
  }
}

/// The descriptor number of a handle of the program's own; -1 for none.
inline int NumberOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? -1 : HandleToLong(handle);
}

/// Which file the information is of: its volume's serial number and its index there.
inline FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

/// Bytes of a code page (CP_UTF8, 437) as UTF-16.
std::wstring Wide(std::string_view bytes, UINT codePage = CP_UTF8);
/// UTF-16 as bytes of a code page; a character the code page lacks becomes '?'.
std::string Narrow(std::wstring_view text, UINT codePage = CP_UTF8);

/// The code page of DOS names and of the display.
inline constexpr UINT kDosCodePage = 437;

}  // namespace korvelt::win32
