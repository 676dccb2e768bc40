// How bytes that come from outside the program are put on standard error, which may be a
// terminal: nothing written there may reach it as a command. Bytes of a host path, of the
// command line or of the environment are in the locale's character set and pass as they are,
// but for the control characters (C0, DEL, and C1 as the locale's character set has them) and
// the bytes that are no character of a UTF-8 locale, each of which is named by its value. The
// export's code-page-437 bytes are shown as the screen shows them, in the locale's character
// set, with the screen's stand-in for a glyph the set lacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvelt {

/// "0x1B".
std::string ByteValue(unsigned char byte);

/// The bytes as standard error gets them: "x<0x1B>]2;y<0x07>" for "x\x1B]2;y\x07".
/// characterSet: the locale's, as LocaleCharacterSet names it; nothing: the process's locale,
/// looked at the first time a byte depends on it.
std::string HostText(std::string_view bytes,
                     std::optional<std::string_view> characterSet = std::nullopt);

/// The export's bytes as the screen shows them, in the locale's character set: "\xC4 Area:"
/// is "─ Area:" in UTF-8 and "- Area:" in Latin-1. characterSet as for HostText.
std::string ExportText(std::string_view cp437,
                       std::optional<std::string_view> characterSet = std::nullopt);

}  // namespace korvelt
