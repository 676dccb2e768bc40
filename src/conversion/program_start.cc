/*
 * Takes the program from its raw arguments to an exit status. ProgramStart answers usage errors,
 * help and version at once, without building a display; otherwise it sets up the console, the
 * screen and the key prompt, and ReadSettingsAndRun turns the command text into settings and runs
 * the conversion. Diagnostics is shared by all these steps and is released last, after the screen
 * is closed. A failed write to standard output can still turn a good status into a failed one.
 */
#include "conversion/program_start.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "conversion/command_line.h"
#include "conversion/conversion_run.h"
#include "conversion/diagnostics.h"
#include "conversion/fatal_error_report.h"
#include "conversion/screen_choice.h"
#include "display/deferred_display.h"
#include "platform/dos_drive.h"
#include "platform/dos_failure.h"
#include "platform/file_descriptor.h"
#include "platform/heap.h"
#include "platform/key_prompt.h"
#include "platform/program_arguments.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace korvelt {
namespace {

constexpr int kHelpStatus = 0;
constexpr int kUsageErrorStatus = 2;

// Gives the error number of a failed write, 0 when it went out.
int Print(std::string_view text) { return WriteFullyBlocking(kStandardOutput, text); }

// An output that did not reach its file or pipe is a failure of the run, whatever came before.
int WithOutputChecked(int status, int writeError, Diagnostics& diagnostics) {
  if (writeError == 0) return status;
  diagnostics.Write("korvelt: standard output: " + SystemErrorText(writeError) +
                    " (the output is incomplete)");
  // An earlier failure keeps its own status: a 2 from the fatal error report stays 2, and only a 0
  // becomes kFailedRunStatus.
  return status == 0 ? kFailedRunStatus : status;
}

int ReadSettingsAndRun(const ProgramRequest& request, DeferredDisplay& display,
                       ScreenOutput& screen, Diagnostics& diagnostics,
                       const std::function<void()>& waitForKey) {
  std::variant<RunSettings, HelpRequested> settings;
  const std::string commandText = FormCommandText(request.commandTail);
  try {
    settings = ReadRunSettings(commandText);
  } catch (const DosFailure& failure) {
    // The trap is not set yet while the command line is read.
    diagnostics.Write(FailureLine(failure, false));
    return FatalErrorReport(display.console(), screen, failure.text(), FailureSite::kCommandLine,
                            waitForKey, diagnostics);
  }
  // This help was asked for inside the command text and goes through the console, while the kHelp
  // request is printed straight to standard output.
  if (std::holds_alternative<HelpRequested>(settings)) {
    WriteHelp(display.console());
    return kHelpStatus;
  }
  RunSettings& runSettings = std::get<RunSettings>(settings);
  for (const std::string& warning : MisreadOptionWarnings(commandText, runSettings)) {
    diagnostics.Write("korvelt: warning: " + warning);
  }
  // These four come from the program's own options, not from the command text, so they must be set
  // before the run is built from the settings.
  runSettings.checkOnly = request.check;
  runSettings.withBid = request.bid;
  runSettings.bbses = request.bbses;
  runSettings.mend = request.mend;
  const DosDrive drive = DosDrive::FromEnvironment();
  ConversionRun run(runSettings, drive, display, screen, diagnostics, waitForKey);
  return run.Run();
}

}  // namespace

int ProgramStart(int argc, const char* const* argv) {
  KeepLargeBlocksOnHeap();
  InstallSignalHandlers();
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  // A name stands first even when argc is 0, so the arguments start at index 1. The pointers
  // borrow from the strings in arguments, which must stay alive and unchanged while they are used.
  std::vector<const char*> pointers = {argc > 0 ? argv[0] : "korvelt"};
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  const ProgramRequest request = ParseArguments(static_cast<int>(pointers.size()), pointers.data());
  Diagnostics diagnostics;
  switch (request.kind) {
    case ProgramRequest::Kind::kUsageError:
      (void)WriteFullyBlocking(kStandardError,
                               UsageErrorText(request.unknownOption, request.meantOption));
      return kUsageErrorStatus;
    case ProgramRequest::Kind::kHelp:
      return WithOutputChecked(kHelpStatus, Print(kEnglishHelp), diagnostics);
    case ProgramRequest::Kind::kVersion:
      return WithOutputChecked(0, Print(std::string("korvelt ") + KORVELT_VERSION + "\n"),
                               diagnostics);
    case ProgramRequest::Kind::kRead:
      break;
  }
  TextConsole console;
  DeferredDisplay display(console);
  // A check shows no display: the console takes at most the report of a fatal error.
  const std::unique_ptr<ScreenOutput> screen =
      request.check ? PlainOutput(display) : ChooseScreenOutput(display, diagnostics);
  console.SetListener(screen.get());
  std::function<void()> waitForKey;
  // Left empty unless both streams are terminals; FatalErrorReport takes an empty function to mean
  // no prompt and no wait.
  if (IsTerminal(kStandardInput) && IsTerminal(kStandardOutput)) waitForKey = [] { WaitForKey(); };
  int status = 0;
  try {
    status = ReadSettingsAndRun(request, display, *screen, diagnostics, waitForKey);
  } catch (const Interrupted& interrupted) {
    // The run's files were closed on the way out; the terminal gets its settings back.
    screen->Close();
    diagnostics.Release();
    // Comes last because the signal ends the process here: the closing and releasing below would
    // not be reached.
    RaiseAgain(interrupted.signal);
  }
  // The write error is asked for after Close, so that one met while closing counts too, and its
  // message is written before the diagnostics are released.
  screen->Close();
  status = WithOutputChecked(status, screen->writeError(), diagnostics);
  diagnostics.Release();
  return status;
}

}  // namespace korvelt
