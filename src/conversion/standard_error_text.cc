#include "conversion/standard_error_text.h"

#include <cstdint>
#include <string>

#include "conversion/screen_choice.h"
#include "display/glyph_table.h"
#include "platform/character_set.h"

namespace korvelt {
namespace {

const std::string& ProcessCharacterSet() {
  static const std::string characterSet = LocaleCharacterSet();
  return characterSet;
}

std::string_view CharacterSetOf(std::optional<std::string_view> characterSet) {
  return characterSet ? *characterSet : std::string_view(ProcessCharacterSet());
}

bool IsPlainAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

void AppendNamed(std::string& out, unsigned char byte) {
  out.append("<").append(ByteValue(byte)).append(">");
}

/// The length of the well-formed UTF-8 sequence of a printable character at the start of
/// bytes (its first byte from 0x80 on), or 0: a C1 character, or no character at all.
std::size_t PrintableUtf8Length(std::string_view bytes) {
  const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = at(0);
  std::size_t length;
  std::uint32_t low;  // the least code point that needs this length
  std::uint32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, low = 0xA0, value = lead & 0x1F;  // from U+00A0: below it lie the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000, value = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (at(i) & 0x3F);
  }
  if (value < low || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string ByteValue(unsigned char byte) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string value("0x");
  value.push_back(kHex[byte >> 4]);
  value.push_back(kHex[byte & 0xF]);
  return value;
}

std::string HostText(std::string_view bytes, std::optional<std::string_view> characterSet) {
  std::string out;
  out.reserve(bytes.size());
  std::optional<bool> utf8;  // asked only once a byte from 0x80 on comes
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (IsPlainAscii(byte)) {
      out.push_back(bytes[i++]);
      continue;
    }
    if (byte >= 0x80) {
      if (!utf8) utf8 = IsUtf8(CharacterSetOf(characterSet));
      if (*utf8) {
        if (const std::size_t length = PrintableUtf8Length(bytes.substr(i))) {
          out.append(bytes.substr(i, length));
          i += length;
          continue;
        }
      } else if (byte >= 0xA0) {
        out.push_back(bytes[i++]);
        continue;
      }
    }
    AppendNamed(out, byte);
    ++i;
  }
  return out;
}

std::string ExportText(std::string_view cp437, std::optional<std::string_view> characterSet) {
  bool plain = true;
  for (const char c : cp437) plain = plain && IsPlainAscii(static_cast<unsigned char>(c));
  // Code page 437 is ASCII there, and so is every character set a terminal uses.
  if (plain) return std::string(cp437);
  std::string out;
  if (!characterSet) {
    static const GlyphTable glyphs = GlyphsFor(ProcessCharacterSet());
    glyphs.Append(out, cp437);
  } else {
    GlyphsFor(std::string(*characterSet)).Append(out, cp437);
  }
  return out;
}

}  // namespace korvelt
