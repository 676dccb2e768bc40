// Lines for the people and logs that read standard error: warnings and failures, one line each.
// A line goes out at once, unless the full-screen display is on the terminal that standard
// error reaches: then it would land on the display, so lines are held back (within a bound) and
// go out once the screen is final, below it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_failure.h"
#include "platform/file_descriptor.h"

namespace korvelt {

class Diagnostics {
 public:
  /// Held lines beyond this many bytes are counted, not kept.
  static constexpr std::size_t kHeldBytesLimit = 64 * 1024;

  /// Writes to fd, which it does not own.
  explicit Diagnostics(int fd = kStandardError) : fd_(fd) {}
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  /// From now on lines are held until Release.
  void HoldBack() { holding_ = true; }
  /// From now on lines go nowhere: standard error is a file the run must leave as it is.
  void Drop() { dropping_ = true; }
  bool holding() const { return holding_; }

  /// Writes the line and a line end, or holds it.
  void Write(std::string_view line);

  /// The lines held so far, taken out; the last says how many did not fit, if any did not.
  std::vector<std::string> TakeHeld();
  /// Writes what is held and stops holding.
  void Release();

 private:
  int fd_;
  bool holding_ = false;
  bool dropping_ = false;
  std::vector<std::string> held_;
  std::size_t heldBytes_ = 0;
  std::size_t dropped_ = 0;
};

/// The failure's Linux-style line, with a note on the drive when KORVELT_DRIVE is unset and
/// the failure concerns a host path: "korvelt: /temp/import: No such file or directory (File not
/// found opening \TEMP\IMPORT) (KORVELT_DRIVE is not set: the drive is /)".
std::string FailureLine(const DosFailure& failure, bool driveRootIsDefault);

}  // namespace korvelt
