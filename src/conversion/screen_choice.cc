#include "conversion/screen_choice.h"

#include <string>
#include <string_view>

#include "display/clock.h"
#include "display/plain_screen.h"
#include "display/terminal_link.h"
#include "display/terminal_screen.h"
#include "platform/signals.h"
#include "platform/terminal.h"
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

}  // namespace

std::unique_ptr<ScreenOutput> PlainOutput(const TextConsole& console, int fd) {
  return std::make_unique<PlainScreen>(
      console, [fd](std::string_view bytes) { return WriteFullyBlocking(fd, bytes); });
}

std::unique_ptr<ScreenOutput> ChooseScreenOutput(const TextConsole& console, int outFd, int errFd) {
  if (!IsTerminal(outFd)) return PlainOutput(console, outFd);
  const TerminalSize size = QueryTerminalSize(outFd);
  if (size.columns < kMinimumTerminalColumns || size.rows < kMinimumTerminalRows) {
    const std::string why = "korvelt: terminal is " + std::to_string(size.columns) + "x" +
                            std::to_string(size.rows) + ", needs at least " +
                            std::to_string(kMinimumTerminalColumns) + "x" +
                            std::to_string(kMinimumTerminalRows) + "; writing plain output\n";
    WriteFullyBlocking(errFd, why);
    return PlainOutput(console, outFd);
  }
  return std::make_unique<TerminalScreen>(console, std::make_unique<PlatformLink>(outFd),
                                          std::make_unique<SteadyClock>());
}

}  // namespace korvelt
