// The character set of the user's terminal as the locale names it, and conversion of UTF-8
// text to it through glibc's iconv.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvelt {

/// The character set that the environment's locale for LC_CTYPE uses (nl_langinfo's CODESET:
/// "UTF-8", "ISO-8859-1", "ANSI_X3.4-1968" for the C locale). The program's own locale is
/// left as it is, so nothing else changes its meaning of bytes.
std::string LocaleCharacterSet();
/// True for the names of UTF-8.
bool IsUtf8(std::string_view characterSet);

class CharacterSetConverter {
 public:
  /// From UTF-8 to the character set; one that iconv does not know takes ASCII only.
  explicit CharacterSetConverter(const std::string& characterSet);
  ~CharacterSetConverter();
  CharacterSetConverter(const CharacterSetConverter&) = delete;
  CharacterSetConverter& operator=(const CharacterSetConverter&) = delete;

  /// The text in the character set; nothing when it lacks one of its characters.
  std::optional<std::string> Convert(std::string_view utf8);

 private:
  struct Converter;

  std::unique_ptr<Converter> converter_;
};

}  // namespace korvelt
