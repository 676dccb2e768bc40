#include "conversion/fatal_error_report.h"

#include <cstdio>

namespace korvelt {
namespace {

constexpr unsigned kCodeSegment = 0x1F6A;
constexpr std::string_view kModuleField = "KORVELT ";  // the module name in its 8-character field
constexpr std::string_view kKeyPrompt = "Hit any key to return to system";

}  // namespace

std::string FatalErrorLine(std::string_view text, FailureSite site) {
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", kCodeSegment, static_cast<unsigned>(site));
  std::string line(text);
  line.append(" in ").append("line ").append("0").append(" of ").append("module ");
  line.append(kModuleField).append(" at address ").append(address);
  return line;
}

int FatalErrorReport(TextConsole& console, ScreenOutput& screen, std::string_view text,
                     FailureSite site, const std::function<void()>& waitForKey,
                     Diagnostics& diagnostics) {
  if (!console.streaming()) {
    screen.ShowFinalScreen();
    console.SpanWholeScreen();
    // Plain output has shown its last screen and takes the report as text; a terminal keeps
    // showing the cells, which hold the report too.
    console.ResumeStreaming();
  }
  console.WriteText("", true);
  console.WriteText(FatalErrorLine(text, site), true);
  if (waitForKey) {
    // Otherwise they would come only after the key. The screen shows code page 437: a byte
    // beyond ASCII there would be another character.
    for (std::string line : diagnostics.TakeHeld()) {
      for (char& c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      }
      console.WriteText(line, true);
    }
    console.WriteText("", true);
    console.WriteText(kKeyPrompt, false);
    screen.Flush();
    waitForKey();
    console.WriteText("", true);
  }
  screen.Flush();
  return kFatalErrorStatus;
}

}  // namespace korvelt
