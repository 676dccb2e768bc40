// A failure of the run, told the way DOS tells it: the system's text ("Disk full"), what was
// being done ("writing") and the DOS path concerned ("\TEMP\IMPORT01.FBB"). One type for every
// failure of the file layer and the run, so the run's trap catches exactly this.
#pragma once

#include <stdexcept>
#include <string>

namespace korvelt {

class DosFailure : public std::runtime_error {
 public:
  explicit DosFailure(std::string text, std::string action = {}, std::string path = {});

  /// The DOS text alone, e.g. "Disk full"; this is what a fatal error report prints.
  const std::string& text() const { return text_; }
  /// What was being done when it failed: "opening", "reading", "writing", "searching"...
  const std::string& action() const { return action_; }
  /// The DOS path concerned, upper case with backslashes; may be empty.
  const std::string& path() const { return path_; }
  /// The line for the closing screen, e.g. "Disk full writing \TEMP\IMPORT01.FBB".
  std::string Describe() const;

 private:
  std::string text_;
  std::string action_;
  std::string path_;
};

/// The DOS text for a system error number: ENOSPC gives "Disk full", EACCES "Permission
/// denied", EIO "Device I/O error", and so on. Every errno is mapped here and nowhere else.
std::string DosErrorText(int errorNumber);

}  // namespace korvelt
