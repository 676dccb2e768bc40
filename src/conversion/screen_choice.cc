/*
 * Finds out what standard output leads to, decides whether the display can run live there, and
 * builds the output that fits. ChooseScreenOutput gathers OutputFacts with one of the two FactsOf
 * functions, DecideScreen turns them into a decision without touching the terminal, and the result
 * is a ConsoleScreen, a TerminalScreen or the plain output. Diagnostics must be held back before
 * the reason is written, or the reason would land on the live screen it speaks of.
 */
#include "conversion/screen_choice.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "conversion/standard_error_text.h"
#include "display/clock.h"
#include "display/console_screen.h"
#include "display/glyph_table.h"
#include "display/plain_screen.h"
#include "display/terminal_link.h"
#include "display/terminal_screen.h"
#include "platform/cell_console.h"
#include "platform/character_set.h"
#include "platform/signals.h"
#include "platform/terminal_output.h"

namespace korvelt {
namespace {

// Joins the display's TerminalLink to a TerminalOutput that it owns. Resize and redraw requests
// come from free functions instead, so they are not tied to this descriptor.
class PlatformLink final : public TerminalLink {
 public:
  explicit PlatformLink(int fd) : output_(fd) {}

  std::size_t WriteWhatFits(std::string_view bytes) override {
    return output_.WriteWhatFits(bytes);
  }
  bool WriteUntilSignal(std::string_view bytes) override { return output_.WriteUntilSignal(bytes); }
  void DiscardQueued() override { output_.DiscardQueued(); }
  void SetLeavingSequence(std::string_view bytes) override { output_.SetLeavingSequence(bytes); }
  TerminalArea Size() override {
    const TerminalSize size = output_.Size();
    return {size.rows, size.columns};
  }
  bool TakeResize() override { return TakeResizeRequest(); }
  bool TakeRedraw() override { return TakeRedrawRequest(); }

 private:
  TerminalOutput output_;
};

// A file or pipe returns early with default facts; DecideScreen then stops at terminal being false
// and does not look at the size, type or character set.
OutputFacts FactsOf(int fd) {
  OutputFacts facts;
  facts.terminal = IsTerminal(fd);
  if (!facts.terminal) return facts;
  facts.size = QueryTerminalSize(fd);
  if (const char* type = std::getenv("TERM")) {
    facts.type = type;
    facts.typeKnown = TerminalTypeKnown(type);
  }
  facts.characterSet = LocaleCharacterSet();
  return facts;
}

// Leaves terminal false and type unset, so DecideScreen has to test cellConsole before either of
// them.
OutputFacts FactsOf(CellConsole& cellConsole) {
  const ConsoleWindow window = cellConsole.Window();
  OutputFacts facts;
  facts.cellConsole = true;
  facts.size = {window.rows, window.columns};
  return facts;
}

}  // namespace

GlyphTable GlyphsFor(const std::string& characterSet) {
  if (IsUtf8(characterSet)) return GlyphTable::Utf8();
  // The lambda below borrows this local converter, so it must not be called once the function has
  // returned.
  CharacterSetConverter converter(characterSet);
  return GlyphTable::Converted(
      [&converter](std::string_view utf8) { return converter.Convert(utf8); });
}

std::unique_ptr<ScreenOutput> PlainOutput(DeferredDisplay& display, int fd) {
  return std::make_unique<PlainScreen>(
      display, [fd](std::string_view bytes) { return WriteFullyBlocking(fd, bytes); });
}

ScreenDecision DecideScreen(const OutputFacts& facts) {
  const std::string plain = "; writing plain output";
  if (!facts.cellConsole) {
    // Silent plain output: the default decision has live false and an empty why. Comparing an
    // unset optional with "dumb" gives false, so an unset TERM falls through to the next test.
    if (!facts.terminal || facts.type == "dumb") return {};
    if (!facts.type || facts.type->empty()) return {.why = "korvelt: TERM is not set" + plain};
    if (!facts.typeKnown) {
      return {.why = "korvelt: terminal type " + HostText(*facts.type) + " is not known" + plain};
    }
  }
  const std::string size =
      std::to_string(facts.size.columns) + "x" + std::to_string(facts.size.rows);
  const std::string minimum =
      std::to_string(kMinimumTerminalColumns) + "x" + std::to_string(kMinimumTerminalRows);
  // One short side is enough: 100x20 is small, 80x24 is not.
  const bool small =
      facts.size.columns < kMinimumTerminalColumns || facts.size.rows < kMinimumTerminalRows;
  // A console of cells takes the glyphs as Unicode.
  if (facts.cellConsole) {
    if (small)
      return {.why = "korvelt: console window is " + size + ", needs at least " + minimum + plain};
    return {.live = true};
  }
  // Plain lines of 80 columns would wrap into a screen nobody can read on a small terminal
  // (a phone over SSH): the live screen shows its top left part instead.
  return {
      .live = true,
      .utf8 = IsUtf8(facts.characterSet),
      .why = small ? "korvelt: terminal is " + size + ", screen cut to fit (needs " + minimum + ")"
                   : std::string()};
}

std::unique_ptr<ScreenOutput> ChooseScreenOutput(DeferredDisplay& display, Diagnostics& diagnostics,
                                                 int outFd, int errFd) {
  // Tried first; without a cell console the descriptor is judged as a terminal, file or pipe.
  std::unique_ptr<CellConsole> cellConsole = OpenCellConsole(outFd);
  const OutputFacts facts = cellConsole ? FactsOf(*cellConsole) : FactsOf(outFd);
  const ScreenDecision decision = DecideScreen(facts);
  // Lines for standard error would land on the screen: they wait for its end.
  if (decision.live && SameTerminal(outFd, errFd)) diagnostics.HoldBack();
  if (!decision.why.empty()) diagnostics.Write(decision.why);
  // A console whose window was too small is released on this return, as cellConsole still owns it.
  if (!decision.live) return PlainOutput(display, outFd);
  if (cellConsole) {
    return std::make_unique<ConsoleScreen>(display, std::move(cellConsole),
                                           std::make_unique<SteadyClock>());
  }
  return std::make_unique<TerminalScreen>(
      display, std::make_unique<PlatformLink>(outFd), std::make_unique<SteadyClock>(),
      GlyphsFor(decision.utf8 ? std::string("UTF-8") : facts.characterSet));
}

}  // namespace korvelt
