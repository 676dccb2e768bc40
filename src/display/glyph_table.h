// What a terminal is sent for each code-page-437 byte, in the terminal's character set. UTF-8
// takes every glyph; another character set takes what it has of them, and the rest shows as
// plain ASCII: '-', '|' and '+' for the lines and corners of the box-drawing characters, '?'
// for everything else. The table is made once, before the screen shows anything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvelt {

class GlyphTable {
 public:
  /// Longer conversions get the stand-in.
  static constexpr std::size_t kMaxGlyphBytes = 4;
  /// Gives the text in the terminal's character set, or nothing when it lacks a character.
  using Converter = std::function<std::optional<std::string>(std::string_view utf8)>;

  /// Every glyph in UTF-8.
  static const GlyphTable& Utf8();
  /// Every glyph's UTF-8 form put through convert.
  static GlyphTable Converted(const Converter& convert);

  std::string_view Glyph(std::uint8_t byte) const {
    return {bytes_[byte].data(), sizes_[byte]};
  }
  /// Appends the glyphs of every byte of text to out.
  void Append(std::string& out, std::string_view text) const;

 private:
  GlyphTable() = default;
  void Set(std::uint8_t byte, std::string_view glyph);

  std::array<std::array<char, kMaxGlyphBytes>, 256> bytes_{};
  std::array<std::uint8_t, 256> sizes_{};
};

/// The ASCII stand-in for the byte's glyph.
char AsciiStandIn(std::uint8_t byte);

}  // namespace korvelt
