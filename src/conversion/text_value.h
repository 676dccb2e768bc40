// The reading of a number from text, as the old BASIC runtime read one: "&H"/"&O" forms,
// blanks anywhere in a decimal number, "E"/"D" exponents and the "#", "!", "%", "&" suffixes.
#pragma once

#include <string_view>

namespace korvelt {

/// The value of the number at the start of text, the double nearest to it: infinity beyond a
/// double's range, 0 below it. Throws DosFailure("Type mismatch") for a "%" or "&" suffix that
/// the number does not fit.
double TextValue(std::string_view text);

}  // namespace korvelt
