// argv would come in the ANSI code page, which turns a code-page-437 character it lacks into
// '?': the command line is taken as the system keeps it, in UTF-16.
#include "platform/program_arguments.h"

#include <algorithm>
#include <string_view>

#include "platform/win32/system.h"

namespace korvelt {

std::vector<std::string> ProgramArguments(int, const char* const*) {
  std::wstring_view line = GetCommandLineW();
  // The program's name, quoted or up to the first blank, as Windows reads it.
  if (line.starts_with(L'"')) {
    const std::size_t close = line.find(L'"', 1);
    line.remove_prefix(close == std::wstring_view::npos ? line.size() : close + 1);
  } else {
    line.remove_prefix(std::min(line.find_first_of(L" \t"), line.size()));
  }
  const std::string tail = win32::Narrow(line, win32::kDosCodePage);
  std::vector<std::string> words;
  for (std::size_t at = 0; at < tail.size();) {
    const std::size_t start = tail.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(tail.find_first_of(" \t", start), tail.size());
    words.push_back(tail.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace korvelt
