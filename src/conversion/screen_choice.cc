#include "conversion/screen_choice.h"

#include <string>
#include <string_view>

#include "display/clock.h"
#include "display/plain_screen.h"
#include "display/terminal_link.h"
#include "display/terminal_screen.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace korvelt {
namespace {

class DescriptorLink final : public TerminalLink {
 public:
  explicit DescriptorLink(int fd) : fd_(fd) {}

  void Write(std::string_view bytes) override {
    // A terminal that hung up takes nothing more; the conversion goes on without it.
    if (!gone_) gone_ = !WriteAll(fd_, bytes);
  }
  TerminalArea Size() override {
    const TerminalSize size = QueryTerminalSize(fd_);
    return {size.rows, size.columns};
  }
  bool TakeResize() override { return TakeResizeRequest(); }

 private:
  int fd_;
  bool gone_ = false;
};

}  // namespace

std::unique_ptr<ScreenOutput> ChooseScreenOutput(const TextConsole& console, int outFd, int errFd) {
  if (!IsTerminal(outFd)) return std::make_unique<PlainScreen>(outFd, console);
  const TerminalSize size = QueryTerminalSize(outFd);
  if (size.columns < kMinimumTerminalColumns || size.rows < kMinimumTerminalRows) {
    const std::string why = "korvelt: terminal is " + std::to_string(size.columns) + "x" +
                            std::to_string(size.rows) + ", needs at least " +
                            std::to_string(kMinimumTerminalColumns) + "x" +
                            std::to_string(kMinimumTerminalRows) + "; writing plain output\n";
    WriteAll(errFd, why);
    return std::make_unique<PlainScreen>(outFd, console);
  }
  return std::make_unique<TerminalScreen>(console, std::make_unique<DescriptorLink>(outFd),
                                          std::make_unique<SteadyClock>());
}

}  // namespace korvelt
