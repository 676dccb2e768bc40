// A failure of the run, told two ways. The DOS way is what the closing screen shows: the
// system's text ("Disk full"), what was being done ("writing") and the DOS path concerned
// ("\TEMP\IMPORT01.FBB"). The host's way is what standard error gets: the host path and the
// system's own reason, from the error number of the call that failed (errno, or on Windows
// GetLastError's). One type for every failure of the
// file layer and the run, so the run's trap catches exactly this.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace korvelt {

/// Where a failure met the host system.
struct HostCause {
  /// The host path concerned ("/srv/dos/temp/import"); may be empty.
  std::string path;
  /// The system's error number of the call that failed; 0 when none did.
  int errorNumber = 0;
  /// Why, in English, when no system call failed ("no entry matches *.FBB").
  std::string reason;
};

class DosFailure : public std::runtime_error {
 public:
  explicit DosFailure(std::string text, std::string action = {}, std::string path = {},
                      HostCause cause = {});
  /// A failed system call: the DOS text is the one DosErrorText gives for errorNumber.
  static DosFailure FromErrno(int errorNumber, std::string action, std::string path,
                              std::string hostPath);

  /// The DOS text alone, e.g. "Disk full"; this is what a fatal error report prints.
  const std::string& text() const { return text_; }
  /// What was being done when it failed: "opening", "reading", "writing", "searching"...
  const std::string& action() const { return action_; }
  /// The DOS path concerned, upper case with backslashes; may be empty.
  const std::string& path() const { return path_; }
  const std::string& hostPath() const { return cause_.path; }
  /// 0 when no system call failed.
  int errorNumber() const { return cause_.errorNumber; }
  /// The line for the closing screen, e.g. "Disk full writing \TEMP\IMPORT01.FBB".
  std::string Describe() const;
  /// The system's reason: its text for the error number, else the reason given, else the DOS
  /// text.
  std::string Reason() const;
  /// The line for standard error, without its line end: "korvelt: /srv/dos/temp/import: No such
  /// file or directory (File not found opening \TEMP\IMPORT)".
  std::string HostLine() const { return HostLine(cause_.path); }
  /// The same with the host path shown as given.
  std::string HostLine(std::string_view shownHostPath) const;

 private:
  std::string text_;
  std::string action_;
  std::string path_;
  HostCause cause_;
};

inline constexpr char kDeviceIoError[] = "Device I/O error";

/// The DOS text for a system error number: ENOSPC gives "Disk full", EACCES "Permission
/// denied", EIO "Device I/O error", and so on. Every error number is mapped here and nowhere
/// else.
std::string DosErrorText(int errorNumber);
/// The system's own text for its error number ("No such file or directory").
std::string SystemErrorText(int errorNumber);
/// The system's error numbers for failures that the program finds itself.
extern const int kOutOfMemoryError;
extern const int kBadHandleError;

}  // namespace korvelt
