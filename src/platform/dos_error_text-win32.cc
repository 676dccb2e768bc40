/*
 * Turns a Windows error number into two texts. SystemErrorText asks the system for its own
 * message, which DosFailure::Reason passes on, while DosErrorText sorts the number into one of a
 * few DOS texts, which DosFailure::FromErrno uses.
 */
#include "platform/dos_failure.h"
#include "platform/win32/system.h"

namespace korvelt {

const int kOutOfMemoryError = ERROR_NOT_ENOUGH_MEMORY;
const int kBadHandleError = ERROR_INVALID_HANDLE;

std::string SystemErrorText(int errorNumber) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system makes the buffer and writes its address into text, hence the
  // cast of &text and the LocalFree below. Ignoring inserts keeps a message containing %1 from
  // asking for arguments that are not passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(errorNumber), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "Error " + std::to_string(errorNumber);
  std::wstring message(text, length);
  LocalFree(text);
  // System messages usually end in a line break, which would split the single line that HostLine
  // builds.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return win32::Narrow(message);
}

std::string DosErrorText(int errorNumber) {
  switch (errorNumber) {
    case ERROR_FILE_NOT_FOUND:
      return "File not found";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
      return "Path not found";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return "Disk full";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Permission denied";
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_CANT_ACCESS_FILE:
      return "Path/File access error";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return "Bad file name";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many files";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "Out of memory";
    case ERROR_INVALID_HANDLE:
      return "Bad file name or number";
    // Any number not listed above ends here, 0 included.
    default:
      return kDeviceIoError;
  }
}

}  // namespace korvelt
