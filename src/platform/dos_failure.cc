#include "platform/dos_failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace korvelt {

DosFailure::DosFailure(std::string text, std::string action, std::string path, HostCause cause)
    : std::runtime_error(text),
      text_(std::move(text)),
      action_(std::move(action)),
      path_(std::move(path)),
      cause_(std::move(cause)) {}

DosFailure DosFailure::FromErrno(int errorNumber, std::string action, std::string path,
                                 std::string hostPath) {
  return DosFailure(DosErrorText(errorNumber), std::move(action), std::move(path),
                    HostCause{std::move(hostPath), errorNumber, {}});
}

std::string DosFailure::Describe() const {
  std::string line = text_;
  if (!action_.empty()) line += " " + action_;
  if (!path_.empty()) line += " " + path_;
  return line;
}

std::string DosFailure::Reason() const {
  if (cause_.errorNumber != 0) return std::strerror(cause_.errorNumber);
  return cause_.reason.empty() ? text_ : cause_.reason;
}

std::string DosFailure::LinuxLine(std::string_view shownHostPath) const {
  std::string line = "korvelt: ";
  if (!shownHostPath.empty()) line.append(shownHostPath).append(": ");
  return line.append(Reason()).append(" (").append(Describe()).append(")");
}

std::string DosErrorText(int errorNumber) {
  switch (errorNumber) {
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
      return "Device I/O error";
  }
}

}  // namespace korvelt
