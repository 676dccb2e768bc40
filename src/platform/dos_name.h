// DOS file names: a base name of one to eight characters, then optionally a period and an
// extension of up to three, made of the characters a DOS directory can hold. Letter case is
// folded in ASCII only; bytes from 0x80 up are code-page characters and stay as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvelt {

/// The text with a-z folded to A-Z, every other byte unchanged.
std::string DosUpper(std::string_view text);

/// The name as a DOS directory stores it ("IMPORT01.FBB"), or nothing when it is no valid 8.3
/// name. A trailing period is dropped, as DOS drops it ("FOO." names FOO).
std::optional<std::string> CanonicalDosName(std::string_view name);

/// True when a host directory entry could stand in a DOS directory under this very name,
/// letter case aside: a valid 8.3 name with nothing to drop.
bool IsDosHostName(std::string_view hostName);

}  // namespace korvelt
