#include "conversion/program_start.h"

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "conversion/command_line.h"
#include "conversion/conversion_run.h"
#include "conversion/fatal_error_report.h"
#include "conversion/screen_choice.h"
#include "display/text_console.h"
#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace korvelt {
namespace {

constexpr int kHelpStatus = 0;

void PrintVersion() {
  const std::string line = std::string("korvelt ") + KORVELT_VERSION + "\n";
  WriteAll(STDOUT_FILENO, line);
}

int ReadSettingsAndRun(const ProgramRequest& request, TextConsole& console, ScreenOutput& screen,
                       const std::function<void()>& waitForKey) {
  if (request.kind == ProgramRequest::Kind::kHelp) {
    WriteHelp(console);
    return kHelpStatus;
  }
  std::variant<RunSettings, HelpRequested> settings;
  try {
    settings = ReadRunSettings(FormCommandText(request.commandTail));
  } catch (const DosFailure& failure) {
    // The trap is not set yet while the command line is read.
    return FatalErrorReport(console, screen, failure.text(), FailureSite::kCommandLine, waitForKey);
  }
  if (std::holds_alternative<HelpRequested>(settings)) {
    WriteHelp(console);
    return kHelpStatus;
  }
  const DosDrive drive = DosDrive::FromEnvironment();
  ConversionRun run(std::get<RunSettings>(settings), drive, console, screen, waitForKey);
  return run.Run();
}

}  // namespace

int ProgramStart(int argc, const char* const* argv) {
  InstallSignalHandlers();
  const ProgramRequest request = ParseArguments(argc, argv);
  if (request.kind == ProgramRequest::Kind::kVersion) {
    PrintVersion();
    return 0;
  }
  TextConsole console;
  const std::unique_ptr<ScreenOutput> screen = ChooseScreenOutput(console);
  console.SetListener(screen.get());
  std::function<void()> waitForKey;
  if (IsTerminal(STDIN_FILENO) && IsTerminal(STDOUT_FILENO)) waitForKey = [] { WaitForKey(); };
  int status = 0;
  try {
    status = ReadSettingsAndRun(request, console, *screen, waitForKey);
  } catch (const Interrupted& interrupted) {
    // The run's files were closed on the way out; the terminal gets its settings back.
    screen->Close();
    RaiseAgain(interrupted.signal);
  }
  screen->Close();
  return status;
}

}  // namespace korvelt
