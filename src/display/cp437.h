// Code page 437 as Unicode: the glyph every byte shows on the console, the control range and
// 0x7F included (0x00 shows as a blank).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvelt {

/// The UTF-8 encoding of the byte's glyph (1 to 3 bytes).
std::string_view Cp437Glyph(std::uint8_t byte);
/// The byte's glyph as one UTF-16 code unit (every glyph lies in the Basic Multilingual Plane).
char16_t Cp437Utf16(std::uint8_t byte);
/// Appends the glyphs of every byte of text to out, in UTF-8.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

}  // namespace korvelt
