/*
 * Builds a failure from its DOS text, action, path and host cause, and composes its report lines
 * on demand. HostLine puts the host path first, then Reason, then Describe in parentheses.
 */
#include "platform/dos_failure.h"

#include <utility>

namespace korvelt {

// The base class copies text before text_ moves from it: bases are initialized before members.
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
  // A nonzero error number wins over a given reason; with neither, the DOS text stands in.
  if (cause_.errorNumber != 0) return SystemErrorText(cause_.errorNumber);
  return cause_.reason.empty() ? text_ : cause_.reason;
}

std::string DosFailure::HostLine(std::string_view shownHostPath) const {
  std::string line = "korvelt: ";
  if (!shownHostPath.empty()) line.append(shownHostPath).append(": ");
  return line.append(Reason()).append(" (").append(Describe()).append(")");
}

}  // namespace korvelt
