// The display as the run writes to it: echoed lines and status updates may wait in a backlog
// until somebody looks at the screen, so that of a long run only what can still be seen is
// ever written to the console. What waits is replayed through the console's own writes and
// lands exactly where it would have landed at once. The presenters settle it before a frame
// and before the final screen; every write that takes effect at once goes through console(),
// which settles first, and so does a fatal report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/echo_backlog.h"
#include "display/text_console.h"

namespace korvelt {

class DeferredDisplay {
 public:
  /// The console must outlive the display.
  explicit DeferredDisplay(TextConsole& console) : console_(console) {}
  DeferredDisplay(const DeferredDisplay&) = delete;
  DeferredDisplay& operator=(const DeferredDisplay&) = delete;

  /// The console, for a write that takes effect at once: what waits is applied first.
  TextConsole& console() {
    Settle();
    return console_;
  }
  /// The console as it stands, without what waits (see pending).
  const TextConsole& model() const { return console_; }
  /// True while something waits.
  bool pending() const { return !backlog_.empty(); }
  /// Applies what waits.
  void Settle() {
    if (!backlog_.empty()) Apply();
  }

  /// EchoLine: the line and a line end at the cursor, inside the echo window.
  void EchoLine(std::string_view line) {
    const EchoShape shape = FirstShapeOf(line);
    if (shape != EchoShape::kAwkward && Joins(line.size())) {
      backlog_.AddLine(line, shape);
      return;
    }
    WriteNow(line);
  }
  /// EchoLine for a line known to hold no byte that rings the bell or moves the cursor up.
  void EchoQuietLine(std::string_view line);
  /// EchoLine for each of the count lines, given as they stand in the export: each ended by
  /// CR LF, with no other CR, no LF or NUL, and no byte of kRingsOrMovesUp.
  void EchoLines(std::string_view lines, std::size_t count);
  /// The status update before a bulletin, as UpdateStatus does it on the console; gives what
  /// that gives.
  [[nodiscard]] bool UpdateStatus(std::uint64_t bulletinNumber);

 private:
  /// True when size bytes of lines may wait: after what waits, or, when nothing does, from the
  /// cursor in column 1 of a console that no longer streams. A full backlog is applied first.
  bool Joins(std::size_t size) {
    return (!backlog_.empty() && backlog_.HasRoomFor(size)) || JoinsAfresh(size);
  }
  bool JoinsAfresh(std::size_t size);
  /// Whether the status update of the number may wait (see UpdateStatus).
  bool HoldsNumber(std::uint64_t bulletinNumber);
  /// After what waits, the line written at once.
  void WriteNow(std::string_view line);
  void Apply();

  TextConsole& console_;
  EchoBacklog backlog_;
};

}  // namespace korvelt
