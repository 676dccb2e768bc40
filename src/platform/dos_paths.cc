/*
 * Handles DOS paths and directory entries as text, without touching the file system. Paths are
 * split at backslashes or extended to search patterns; host names become upper-case entries, which
 * are then sorted.
 */
#include "platform/dos_paths.h"

#include <algorithm>

#include "platform/dos_name.h"

namespace korvelt {

std::string DosDrive::DisplayPath(std::string_view dosPath) { return DosUpper(dosPath); }

// The components are views into the caller's text, which must outlive them. "\TEMP\IMPORT" gives
// TEMP and IMPORT, "\" gives none, and a trailing backslash gives an empty last component.
std::vector<std::string_view> SplitDosPath(std::string_view dosPath) {
  std::vector<std::string_view> components;
  if (dosPath.starts_with('\\')) dosPath.remove_prefix(1);
  if (dosPath.empty()) return components;
  for (std::size_t start = 0;;) {
    const std::size_t end = dosPath.find('\\', start);
    // For the last component end is npos; the count is then huge and substr stops at the end of
    // the text.
    components.push_back(dosPath.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return components;
}

std::string SearchPattern(std::string_view dosDirectory, std::string_view extension) {
  std::string pattern = DosDrive::DisplayPath(dosDirectory);
  // The root already ends in a backslash, so "\" with "fbb" gives "\*.FBB".
  if (!pattern.ends_with('\\')) pattern += '\\';
  return pattern + "*." + DosUpper(extension);
}

DosDirEntry DosDirEntryOf(std::string_view hostName) {
  const std::string upper = DosUpper(hostName);
  const std::size_t period = upper.find('.');
  DosDirEntry entry;
  entry.name = upper.substr(0, period);
  entry.extension = period == std::string::npos ? std::string() : upper.substr(period + 1);
  return entry;
}

void SortDosDirEntries(std::vector<DosDirEntry>& entries) {
  // The period takes part in the order: '-' sorts before '.', so "A-B.TXT" precedes "A.TXT",
  // though the bare name A would precede A-B.
  const auto key = [](const DosDirEntry& entry) {
    return entry.extension.empty() ? entry.name : entry.name + "." + entry.extension;
  };
  std::sort(entries.begin(), entries.end(),
            [&](const DosDirEntry& a, const DosDirEntry& b) { return key(a) < key(b); });
  // Host names that differ only in case are one name to DOS: it is listed once.
  entries.erase(
      std::unique(entries.begin(), entries.end(),
                  [](const DosDirEntry& a, const DosDirEntry& b) { return a.name == b.name; }),
      entries.end());
}

}  // namespace korvelt
