/*
 * Gives an errno value its two texts, the C library's own and one of a few DOS ones; DosFailure
 * draws on both.
 */
#include <cerrno>
#include <cstring>

#include "platform/dos_failure.h"

namespace korvelt {

const int kOutOfMemoryError = ENOMEM;
const int kBadHandleError = EBADF;

std::string SystemErrorText(int errorNumber) { return std::strerror(errorNumber); }

std::string DosErrorText(int errorNumber) {
  switch (errorNumber) {
    // ENOENT also covers a missing directory on the way to the file, so that reads "File not
    // found" here, while Windows has a separate number for it.
    case ENOENT:
      return "File not found";
    case ENOTDIR:
      return "Path not found";
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return "Disk full";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return "Permission denied";
    case EISDIR:
    case ELOOP:
      return "Path/File access error";
    case ENAMETOOLONG:
      return "Bad file name";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    case ENOMEM:
      return "Out of memory";
    case EBADF:
      return "Bad file name or number";
    default:
      return kDeviceIoError;
  }
}

}  // namespace korvelt
