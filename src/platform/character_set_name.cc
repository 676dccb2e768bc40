// Names of character sets, the same on every system.
#include <cctype>

#include "platform/character_set.h"

namespace korvelt {

bool IsUtf8(std::string_view characterSet) {
  std::string name;
  for (char c : characterSet) {
    if (c != '-' && c != '_')
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name == "utf8";
}

}  // namespace korvelt
