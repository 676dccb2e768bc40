/*
 * Fills a table with the bytes to send for each of the 256 code-page-437 values, so that Append
 * only looks glyphs up and converts nothing while text goes out.
 */
#include "display/glyph_table.h"

#include <algorithm>

#include "display/cp437.h"

namespace korvelt {

char AsciiStandIn(std::uint8_t byte) {
  // 0xB3-0xDA are the box-drawing characters: single and double lines, corners, tees and
  // crosses. The shades and blocks around them are no lines.
  if (byte < 0xB3 || byte > 0xDA) return '?';
  if (byte == 0xC4 || byte == 0xCD) return '-';
  if (byte == 0xB3 || byte == 0xBA) return '|';
  // What is left in the range joins lines: 0xC9, a double corner, matches neither test above and
  // becomes '+'.
  return '+';
}

const GlyphTable& GlyphTable::Utf8() {
  static const GlyphTable table = [] {
    GlyphTable utf8;
    for (int byte = 0; byte < 256; ++byte) {
      utf8.Set(static_cast<std::uint8_t>(byte), Cp437Glyph(static_cast<std::uint8_t>(byte)));
    }
    return utf8;
  }();
  return table;
}

GlyphTable GlyphTable::Converted(const Converter& convert) {
  GlyphTable table;
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    const std::optional<std::string> glyph = convert(Cp437Glyph(byte));
    // Decided for each byte by itself, so a glyph the character set lacks costs no other its own;
    // the size limit also keeps Set inside its four-byte slot.
    if (glyph && !glyph->empty() && glyph->size() <= kMaxGlyphBytes) {
      table.Set(byte, *glyph);
    } else {
      const char standIn = AsciiStandIn(byte);
      table.Set(byte, {&standIn, 1});
    }
  }
  return table;
}

void GlyphTable::Set(std::uint8_t byte, std::string_view glyph) {
  std::copy(glyph.begin(), glyph.end(), bytes_[byte].begin());
  sizes_[byte] = static_cast<std::uint8_t>(glyph.size());
}

void GlyphTable::Append(std::string& out, std::string_view text) const {
  for (char c : text) out.append(Glyph(static_cast<std::uint8_t>(c)));
}

}  // namespace korvelt
