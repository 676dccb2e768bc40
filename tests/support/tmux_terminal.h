// A real terminal for end-to-end tests: a detached tmux session of a fixed size on a socket of
// its own, running one shell script. The screen is read back with capture-pane, as text or
// with its colour codes, which ScreenColours turns into one foreground colour per cell.
#pragma once

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace korvelt::testing {

/// Runs a shell command, giving what it wrote on standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  pclose(pipe);
  return output;
}

inline bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

/// True once the condition holds, checked every 20 ms up to the limit.
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class TmuxTerminal {
 public:
  TmuxTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
    static std::atomic<int> sessions{0};
    socket_ = "korvelt-test-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
  }
  ~TmuxTerminal() { Tmux("kill-server >/dev/null 2>&1"); }
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  /// Starts the session with the script, run by /bin/sh in the terminal.
  bool Start(const std::filesystem::path& script) {
    return Tmux("-f /dev/null new-session -d -x " + std::to_string(columns_) + " -y " +
                std::to_string(rows_) + " \"exec /bin/sh '" + script.string() + "'\"") == 0;
  }
  /// The rows as the terminal shows them, trailing blanks dropped.
  std::vector<std::string> Rows() { return Lines(CommandOutput(TmuxCommand("capture-pane -p"))); }
  /// The rows with the terminal's colour codes in them.
  std::string RowsWithColours() { return CommandOutput(TmuxCommand("capture-pane -p -e")); }
  /// tmux send-keys with the arguments as the shell reads them: key names such as C-z, or -l
  /// and literal text.
  void SendKeys(const std::string& keys) { Tmux("send-keys " + keys); }
  /// A pane variable such as "cursor_flag" (1: the cursor is shown) or "cursor_y".
  std::string Query(const std::string& variable) {
    std::string value = CommandOutput(TmuxCommand("display-message -p '#{" + variable + "}'"));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

 private:
  std::string TmuxCommand(const std::string& arguments) const {
    return "tmux -L " + socket_ + " " + arguments;
  }
  int Tmux(const std::string& arguments) const {
    return std::system(TmuxCommand(arguments).c_str());
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find('\n', at)) != std::string::npos; at = next + 1) {
      lines.push_back(text.substr(at, next - at));
    }
    return lines;
  }

  int rows_;
  int columns_;
  std::string socket_;
};

/// The foreground colour of every cell of the captured rows: 0-15, or -1 for the terminal's
/// default. Understands the codes tmux writes: 0, 1, 22, 30-37, 39, 90-97, 38;5;n.
inline std::vector<std::vector<int>> ScreenColours(const std::string& captured) {
  std::vector<std::vector<int>> rows(1);
  int foreground = -1;
  bool bold = false;
  for (std::size_t at = 0; at < captured.size();) {
    const unsigned char byte = static_cast<unsigned char>(captured[at]);
    if (byte == '\n') {
      rows.emplace_back();
      ++at;
    } else if (byte == 0x1b && at + 1 < captured.size() && captured[at + 1] == '[') {
      const std::size_t end = captured.find_first_of("ABCDEFGHJKSTfmhlr", at + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') {
        std::vector<int> codes;
        const std::string parameters = captured.substr(at + 2, end - at - 2);
        std::size_t from = 0;
        for (std::size_t semicolon;; from = semicolon + 1) {
          semicolon = parameters.find(';', from);
          const std::string code = parameters.substr(from, semicolon - from);
          codes.push_back(code.empty() ? 0 : std::stoi(code));
          if (semicolon == std::string::npos) break;
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
          const int code = codes[i];
          if (code == 0) {
            foreground = -1;
            bold = false;
          } else if (code == 1) {
            bold = true;
          } else if (code == 22) {
            bold = false;
          } else if (code >= 30 && code <= 37) {
            foreground = code - 30;
          } else if (code == 39) {
            foreground = -1;
          } else if (code >= 90 && code <= 97) {
            foreground = code - 90 + 8;
          } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            if (code == 38) foreground = codes[i + 2];
            i += 2;
          }
        }
      }
      at = end + 1;
    } else {
      // One cell per UTF-8 character: skip its continuation bytes.
      std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      rows.back().push_back(bold && foreground >= 0 && foreground < 8 ? foreground + 8
                                                                      : foreground);
      at += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace korvelt::testing
