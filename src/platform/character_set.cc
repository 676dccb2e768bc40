#include "platform/character_set.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>

namespace korvelt {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

struct CharacterSetConverter::Converter {
  iconv_t descriptor;
};

std::string LocaleCharacterSet() {
  // Taken from the environment for a moment and put back, so that nothing else in the program
  // reads bytes by the user's locale. (newlocale would leave the locale's search path behind.)
  const std::string previous = setlocale(LC_CTYPE, nullptr);
  // A locale that is named but not installed counts as the C locale, as setlocale has it.
  std::string characterSet = "ANSI_X3.4-1968";
  if (setlocale(LC_CTYPE, "") != nullptr) characterSet = nl_langinfo(CODESET);
  setlocale(LC_CTYPE, previous.c_str());
  return characterSet;
}

CharacterSetConverter::CharacterSetConverter(const std::string& characterSet)
    : converter_(
          std::make_unique<Converter>(Converter{iconv_open(characterSet.c_str(), "UTF-8")})) {}

CharacterSetConverter::~CharacterSetConverter() {
  if (converter_->descriptor != kNoConverter) iconv_close(converter_->descriptor);
}

std::optional<std::string> CharacterSetConverter::Convert(std::string_view utf8) {
  const iconv_t converter = converter_->descriptor;
  if (converter == kNoConverter) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::optional<std::string>(utf8) : std::nullopt;
  }
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  std::string in(utf8);
  char output[16];
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = output;
  std::size_t toLeft = sizeof output;
  if (iconv(converter, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  // A stateful character set returns to its initial state at the end.
  if (iconv(converter, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(output, to);
}

}  // namespace korvelt
