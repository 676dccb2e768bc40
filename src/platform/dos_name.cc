/*
 * Checks names against the 8.3 rule and folds them to upper case. CanonicalDosName splits at the
 * first period and tests both parts; IsDosHostName builds on it and compares lengths.
 */
#include "platform/dos_name.h"

#include <algorithm>

#include "common/byte_rules.h"

namespace korvelt {
namespace {

constexpr std::size_t kMaxBaseLength = 8;
constexpr std::size_t kMaxExtensionLength = 3;

// Letters, digits, the punctuation DOS accepts in names, and the code-page bytes above 0x7F.
bool IsNameByte(char c) {
  // Where char is signed, a code-page byte is negative, so the comparison with 0x80 needs the
  // unsigned value.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// An empty part passes, which suits an extension; the base is tested for emptiness separately.
bool IsNamePart(std::string_view part, std::size_t maxLength) {
  return part.size() <= maxLength && std::all_of(part.begin(), part.end(), IsNameByte);
}

}  // namespace

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), AsciiUpper);
  return upper;
}

std::optional<std::string> CanonicalDosName(std::string_view name) {
  const std::size_t period = name.find('.');
  const std::string_view base = name.substr(0, period);
  const std::string_view extension =
      period == std::string_view::npos ? std::string_view{} : name.substr(period + 1);
  if (base.empty() || !IsNamePart(base, kMaxBaseLength)) return std::nullopt;
  // The extension of "A.B.C" is "B.C", and a period is no name byte.
  if (!IsNamePart(extension, kMaxExtensionLength)) return std::nullopt;  // a second period too
  std::string canonical = DosUpper(base);
  if (!extension.empty()) canonical.append(".").append(DosUpper(extension));
  return canonical;
}

bool IsDosHostName(std::string_view hostName) {
  const auto canonical = CanonicalDosName(hostName);
  // Folding keeps the length, so only a dropped period changes it: "FOO." becomes "FOO", 3 bytes
  // against 4, and is refused.
  return canonical && canonical->size() == hostName.size();
}

}  // namespace korvelt
