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

class PlatformLink final : public TerminalLink {
 public:
  explicit PlatformLink(int fd) : output_(fd) {}

  std::size_t WriteWhatFits(std::string_view bytes) override {
    return output_.WriteWhatFits(bytes);
  }
  bool WriteUntilSignal(std::string_view bytes) override {
    return output_.WriteUntilSignal(bytes);
  }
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
  CharacterSetConverter converter(characterSet);
  return GlyphTable::Converted(
      [&converter](std::string_view utf8) { return converter.Convert(utf8); });
}

std::unique_ptr<ScreenOutput> PlainOutput(DeferredDisplay& display, int fd) {
  return std::make_unique<PlainScreen>(
      display, [fd](std::string_view bytes) { return WriteFullyBlocking(fd, bytes); });
}

ScreenDecision DecideScreen(const OutputFacts& facts) {
  const std::string plain = "; writing plain output\n";
  if (!facts.cellConsole) {
    if (!facts.terminal || facts.type == "dumb") return {};
    if (!facts.type || facts.type->empty()) return {.why = "korvelt: TERM is not set" + plain};
    if (!facts.typeKnown) {
      return {.why = "korvelt: terminal type " + HostText(*facts.type) + " is not known" + plain};
    }
  }
  if (facts.size.columns < kMinimumTerminalColumns || facts.size.rows < kMinimumTerminalRows) {
    const std::string what = facts.cellConsole ? "console window" : "terminal";
    return {.why = "korvelt: " + what + " is " + std::to_string(facts.size.columns) + "x" +
                   std::to_string(facts.size.rows) + ", needs at least " +
                   std::to_string(kMinimumTerminalColumns) + "x" +
                   std::to_string(kMinimumTerminalRows) + plain};
  }
  // A console of cells takes the glyphs as Unicode.
  if (facts.cellConsole) return {.live = true};
  return {.live = true, .utf8 = IsUtf8(facts.characterSet)};
}

std::unique_ptr<ScreenOutput> ChooseScreenOutput(DeferredDisplay& display, int outFd, int errFd) {
  std::unique_ptr<CellConsole> cellConsole = OpenCellConsole(outFd);
  const OutputFacts facts = cellConsole ? FactsOf(*cellConsole) : FactsOf(outFd);
  const ScreenDecision decision = DecideScreen(facts);
  if (!decision.live) {
    if (!decision.why.empty()) WriteFullyBlocking(errFd, decision.why);
    return PlainOutput(display, outFd);
  }
  if (cellConsole) {
    return std::make_unique<ConsoleScreen>(display, std::move(cellConsole),
                                           std::make_unique<SteadyClock>());
  }
  return std::make_unique<TerminalScreen>(
      display, std::make_unique<PlatformLink>(outFd), std::make_unique<SteadyClock>(),
      GlyphsFor(decision.utf8 ? std::string("UTF-8") : facts.characterSet));
}

}  // namespace korvelt
