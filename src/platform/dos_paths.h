// The DOS side of the drive, the same on every host: the texts of its failures, the components
// of a path, and the order of a directory search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_drive.h"

namespace korvelt {

inline constexpr char kPathNotFound[] = "Path not found";
inline constexpr char kFileNotFound[] = "File not found";
inline constexpr char kBadFileName[] = "Bad file name";
inline constexpr char kAccessError[] = "Path/File access error";
inline constexpr char kInUse[] = "In use by another run";
inline constexpr char kRefusedImportFile[] =
    "not a regular file of its own (a link, a directory, a device, or the export or standard "
    "output or error itself); left as it is";
inline constexpr char kNoDosName[] = "not a DOS name (at most 8 characters, a period and 3)";

/// The components between backslashes; a leading backslash (the drive root) is dropped.
std::vector<std::string_view> SplitDosPath(std::string_view dosPath);

/// The path of a search, as failures tell it: "\TEMP\*.FBB".
std::string SearchPattern(std::string_view dosDirectory, std::string_view extension);

/// The entry of a host name that IsDosHostName takes, its name and extension upper case.
DosDirEntry DosDirEntryOf(std::string_view hostName);

/// In the byte order of "NAME.EXT"; host names that differ only in case are one name to DOS,
/// listed once.
void SortDosDirEntries(std::vector<DosDirEntry>& entries);

}  // namespace korvelt
