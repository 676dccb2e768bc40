// On Windows the program's text is UTF-8 whatever the console's code page: a console is written
// in UTF-16 (WriteFullyBlocking), a file or a pipe gets UTF-8 as the plain output does. Another
// character set is a code page ("CP850"), converted to by WideCharToMultiByte.
#include "platform/character_set.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/system.h"

namespace korvelt {

std::string LocaleCharacterSet() { return "UTF-8"; }

struct CharacterSetConverter::Converter {
  UINT codePage;  // 0: none, ASCII only
};

CharacterSetConverter::CharacterSetConverter(const std::string& characterSet)
    : converter_(std::make_unique<Converter>(Converter{0})) {
  if (characterSet.size() > 2 &&
      (characterSet.starts_with("CP") || characterSet.starts_with("cp"))) {
    const auto codePage = static_cast<UINT>(std::strtoul(characterSet.c_str() + 2, nullptr, 10));
    if (IsValidCodePage(codePage)) converter_->codePage = codePage;
  }
}

CharacterSetConverter::~CharacterSetConverter() = default;

std::optional<std::string> CharacterSetConverter::Convert(std::string_view utf8) {
  if (converter_->codePage == 0) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::optional<std::string>(utf8) : std::nullopt;
  }
  const std::wstring text = win32::Wide(utf8);
  char output[16];
  BOOL lacking = FALSE;
  const int size =
      WideCharToMultiByte(converter_->codePage, WC_NO_BEST_FIT_CHARS, text.data(),
                          static_cast<int>(text.size()), output, sizeof output, nullptr, &lacking);
  if (size <= 0 || lacking) return std::nullopt;
  return std::string(output, static_cast<std::size_t>(size));
}

}  // namespace korvelt
