// argv would come in the ANSI code page, which turns a code-page-437 character it lacks into
// '?': the command line is taken as the system keeps it, in UTF-16, and split as the C runtime
// splits it, so that a quoted argument is one here as it is on Linux.
#include "platform/program_arguments.h"

#include <string_view>

#include "platform/win32/system.h"

namespace korvelt {

std::vector<std::string> ProgramArguments(int, const char* const*) {
  std::wstring_view line = GetCommandLineW();
  // The program's name: quoted, or up to the first blank, without the escapes of the rest.
  if (line.starts_with(L'"')) {
    const std::size_t close = line.find(L'"', 1);
    line.remove_prefix(close == std::wstring_view::npos ? line.size() : close + 1);
  } else {
    const std::size_t blank = line.find_first_of(L" \t");
    line.remove_prefix(blank == std::wstring_view::npos ? line.size() : blank);
  }
  std::vector<std::wstring> words;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t at = 0; at < line.size();) {
    const wchar_t c = line[at];
    if (!quoted && (c == L' ' || c == L'\t')) {
      inWord = false;
      ++at;
      continue;
    }
    if (!inWord) {
      words.emplace_back();
      inWord = true;
    }
    if (c == L'\\') {
      // Backslashes are plain but before a quote: 2n of them give n and the quote opens or
      // closes, 2n + 1 give n and a plain quote.
      std::size_t count = 0;
      while (at < line.size() && line[at] == L'\\') ++count, ++at;
      if (at < line.size() && line[at] == L'"') {
        words.back().append(count / 2, L'\\');
        if (count % 2 == 1) {
          words.back() += L'"';
          ++at;
        }
      } else {
        words.back().append(count, L'\\');
      }
    } else if (c == L'"') {
      // Inside quotes, a doubled quote is a plain one.
      if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
        words.back() += L'"';
        at += 2;
      } else {
        quoted = !quoted;
        ++at;
      }
    } else {
      words.back() += c;
      ++at;
    }
  }
  std::vector<std::string> arguments;
  for (const std::wstring& word : words) {
    arguments.push_back(win32::Narrow(word, win32::kDosCodePage));
  }
  return arguments;
}

}  // namespace korvelt
