// The current DOS drive on Windows: a directory (KORVELT_DRIVE, default the root of the working
// directory's drive, so that \TEMP\IMPORT is C:\TEMP\IMPORT from anywhere on C:) is the drive's
// root. The file system already matches names without regard to case; the name it reports is
// the stored one. Host paths are told in Windows form, in UTF-8; DOS names are code page 437.
#include "platform/dos_drive.h"

#include <algorithm>
#include <utility>

#include "platform/dos_failure.h"
#include "platform/dos_name.h"
#include "platform/dos_paths.h"
#include "platform/signals.h"
#include "platform/win32/system.h"

namespace korvelt {

struct DriveRoot {
  const std::string& hostPath;
  int error;  // why it could not be opened
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastError() { return static_cast<int>(GetLastError()); }

std::string HostChild(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.ends_with('\\')) path += '\\';
  return path.append(name);
}

// A host path for the system's calls; long paths need no MAX_PATH.
std::wstring SystemPath(const std::string& hostPath) {
  std::wstring path = win32::Wide(hostPath);
  if (path.size() >= MAX_PATH - 12 && path.size() > 2 && path[1] == L':') path = L"\\\\?\\" + path;
  return path;
}

// A DOS name (code page 437) as the host's UTF-8.
std::string HostName(std::string_view dosName) {
  return win32::Narrow(win32::Wide(dosName, win32::kDosCodePage));
}

// A host name as DOS bytes; nothing when it has a character that code page 437 lacks.
std::optional<std::string> DosBytesOf(const wchar_t* hostName) {
  const std::wstring_view name(hostName);
  BOOL lacking = FALSE;
  const int size =
      WideCharToMultiByte(win32::kDosCodePage, WC_NO_BEST_FIT_CHARS, name.data(),
                          static_cast<int>(name.size()), nullptr, 0, nullptr, &lacking);
  if (size <= 0 || lacking) return std::nullopt;
  return win32::Narrow(name, win32::kDosCodePage);
}

struct Entry {
  std::string hostName;  // as stored
  DWORD attributes = 0;
};

// The entry DOS would take for dosName: the file system matches it whatever its case. Gives 0
// with the entry, or the system's error number (ERROR_FILE_NOT_FOUND when there is none).
int FindEntry(const std::string& directory, const std::string& dosName, Entry& entry) {
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW(SystemPath(HostChild(directory, HostName(dosName))).c_str(), FindExInfoBasic,
                       &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const int error = LastError();
    return error == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error;
  }
  FindClose(search);
  entry.hostName = win32::Narrow(found.cFileName);
  entry.attributes = found.dwFileAttributes;
  return 0;
}

std::string MissingPathText(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
             ? kPathNotFound
             : DosErrorText(error);
}

// The outcome of walking the directories of a DOS path from the drive root: the last
// directory's host path, or a DOS text with its host cause.
struct DirectoryWalk {
  std::string hostPath;
  std::string failure;
  HostCause cause;
};

DirectoryWalk WalkDirectories(const DriveRoot& root, std::span<const std::string_view> components) {
  DirectoryWalk walk;
  walk.hostPath = root.hostPath;
  const auto fail = [&walk](std::string text, std::string hostPath, int error,
                            std::string reason = {}) {
    walk.failure = std::move(text);
    walk.cause = HostCause{std::move(hostPath), error, std::move(reason)};
  };
  if (root.error != 0) {
    fail(MissingPathText(root.error), root.hostPath, root.error);
    return walk;
  }
  for (std::string_view component : components) {
    const auto dosName = CanonicalDosName(component);
    if (!dosName) {
      fail(kBadFileName, HostChild(walk.hostPath, HostName(component)), 0, kNoDosName);
      return walk;
    }
    Entry entry;
    if (const int error = FindEntry(walk.hostPath, *dosName, entry)) {
      fail(MissingPathText(error), HostChild(walk.hostPath, HostName(*dosName)), error);
      return walk;
    }
    walk.hostPath = HostChild(walk.hostPath, entry.hostName);
    if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      fail(kPathNotFound, walk.hostPath, ERROR_DIRECTORY);
      return walk;
    }
  }
  return walk;
}

// Only a regular file that has no other name and is none of the kept files (the export, a
// standard output or error sent to a file) is emptied and written: through a second name the
// run would empty a file that is no import file, or the export before it is read.
bool MayBeWritten(HANDLE file, std::span<const FileIdentity> kept) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
    return false;
  }
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
          0 ||
      information.nNumberOfLinks > 1) {
    return false;
  }
  return std::find(kept.begin(), kept.end(), win32::IdentityOf(information)) == kept.end();
}

// Opens the final component of a DOS path for OpenForReading or OpenForWriting: the walk of
// its directories and the check of its name, both reported the same way.
class FileOpening {
 public:
  FileOpening(const DriveRoot& root, std::string_view dosPath)
      : displayPath_(DosDrive::DisplayPath(dosPath)), hostPath_(root.hostPath) {
    const auto components = SplitDosPath(dosPath);
    if (components.empty()) Fail(kBadFileName, 0, kNoDosName);
    const DirectoryWalk directory =
        WalkDirectories(root, std::span(components).first(components.size() - 1));
    if (!directory.failure.empty()) {
      throw DosFailure(directory.failure, "opening", displayPath_, directory.cause);
    }
    hostPath_ = HostChild(directory.hostPath, HostName(components.back()));
    const auto dosName = CanonicalDosName(components.back());
    if (!dosName) Fail(kBadFileName, 0, kNoDosName);
    existingError_ = FindEntry(directory.hostPath, *dosName, entry_);
    if (existingError_ == 0) {
      hostPath_ = HostChild(directory.hostPath, entry_.hostName);
    } else if (existingError_ == ERROR_FILE_NOT_FOUND) {
      // A file that is made has its upper-case name.
      hostPath_ = HostChild(directory.hostPath, HostName(*dosName));
    } else {
      FailWithError(existingError_);
    }
  }

  [[noreturn]] void Fail(const std::string& text, int error = 0, std::string reason = {}) const {
    throw DosFailure(text, "opening", displayPath_, HostCause{hostPath_, error, std::move(reason)});
  }
  [[noreturn]] void FailWithError(int error) const { Fail(DosErrorText(error), error); }

  bool exists() const { return existingError_ == 0; }
  DWORD attributes() const { return entry_.attributes; }
  const std::string& displayPath() const { return displayPath_; }
  const std::string& hostPath() const { return hostPath_; }

 private:
  std::string displayPath_;
  std::string hostPath_;
  Entry entry_;
  int existingError_ = ERROR_FILE_NOT_FOUND;
};

std::string WorkingDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring path(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, path.data());
  path.resize(length < size ? length : 0);
  return win32::Narrow(path);
}

// The full path, without a backslash at its end unless it is a drive's root ("C:\").
std::string FullPath(const std::string& path) {
  const std::wstring wide = win32::Wide(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  while (full.size() > 3 && full.ends_with(L'\\')) full.pop_back();
  return win32::Narrow(full);
}

// The root of the volume that holds the path ("C:\", "\\server\share\").
std::string VolumeRoot(const std::string& path) {
  wchar_t root[MAX_PATH + 1];
  if (!GetVolumePathNameW(win32::Wide(path).c_str(), root, MAX_PATH + 1)) return "C:\\";
  return win32::Narrow(root);
}

// The byte that runs lock, far past the end of any export: reading is not hindered.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFF0;

}  // namespace

DosDrive::DosDrive(std::string hostRoot) {
  std::replace(hostRoot.begin(), hostRoot.end(), '/', '\\');
  hostRoot_ = FullPath(hostRoot.empty() ? "." : hostRoot);
  const DWORD attributes = GetFileAttributesW(SystemPath(hostRoot_).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    rootError_ = LastError();
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    rootError_ = ERROR_DIRECTORY;
  }
}

DosDrive DosDrive::FromEnvironment() {
  wchar_t drive[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"KORVELT_DRIVE", drive, MAX_PATH + 1);
  if (length > 0 && length <= MAX_PATH) return DosDrive(win32::Narrow({drive, length}));
  // The drive DOS would read \TEMP\IMPORT from; nothing about it needs telling in a failure.
  return DosDrive(VolumeRoot(WorkingDirectory()));
}

InputFile DosDrive::OpenForReading(std::string_view dosPath) const {
  FileOpening opening(Root(), dosPath);
  if (!opening.exists()) opening.Fail(kFileNotFound, ERROR_FILE_NOT_FOUND);
  if ((opening.attributes() & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    opening.Fail(kAccessError, ERROR_DIRECTORY);
  }
  ThrowIfInterrupted();
  const HANDLE file = CreateFileW(SystemPath(opening.hostPath()).c_str(), GENERIC_READ, kShareAll,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) opening.FailWithError(LastError());
  return InputFile(FileDescriptor(win32::NumberOf(file)), opening.displayPath(),
                   opening.hostPath());
}

OutputFile DosDrive::OpenForWriting(std::string_view dosPath,
                                    std::span<const FileIdentity> kept) const {
  FileOpening opening(Root(), dosPath);
  // A link (a symbolic link, a junction) or a directory at the name is refused as it stands,
  // before anything is opened.
  if (opening.exists() &&
      (opening.attributes() & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    opening.Fail(kAccessError, 0, kRefusedImportFile);
  }
  // The same refusal holds if the entry was swapped meanwhile: the link itself is opened, not
  // what it leads to, and looked at before anything is written. Shared for writing, as on
  // Linux: a file another program writes (standard output sent to it) is refused by the check,
  // not by the system.
  const HANDLE handle = CreateFileW(SystemPath(opening.hostPath()).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) opening.FailWithError(LastError());
  FileDescriptor fd(win32::NumberOf(handle));
  if (!MayBeWritten(handle, kept)) opening.Fail(kAccessError, 0, kRefusedImportFile);
  // Emptied only now, so nothing refused above has lost its content.
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle, &size)) opening.FailWithError(LastError());
  if (size.QuadPart > 0 && !SetEndOfFile(handle)) opening.FailWithError(LastError());
  return OutputFile(std::move(fd), opening.displayPath(), opening.hostPath());
}

bool DosDrive::Names(std::string_view dosPath, const FileIdentity& file) const {
  try {
    FileOpening opening(Root(), dosPath);
    if (!opening.exists()) return false;
    const HANDLE handle =
        CreateFileW(SystemPath(opening.hostPath()).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool same =
        GetFileInformationByHandle(handle, &information) && win32::IdentityOf(information) == file;
    CloseHandle(handle);
    return same;
  } catch (const DosFailure&) {
    return false;  // a path that cannot be walked names nothing
  }
}

std::vector<DosDirEntry> DosDrive::Search(std::string_view dosDirectory,
                                          std::string_view extension) const {
  const std::string pattern = SearchPattern(dosDirectory, extension);
  const DirectoryWalk walk = WalkDirectories(Root(), SplitDosPath(dosDirectory));
  const auto fail = [&](const std::string& text, HostCause cause) {
    throw DosFailure(text, "searching", pattern, std::move(cause));
  };
  if (walk.failure == kPathNotFound) fail(kFileNotFound, walk.cause);
  if (!walk.failure.empty()) fail(walk.failure, walk.cause);

  const std::string wantedExtension = DosUpper(extension);
  std::vector<DosDirEntry> entries;
  WIN32_FIND_DATAW found;
  const HANDLE search =
      FindFirstFileExW(SystemPath(HostChild(walk.hostPath, "*")).c_str(), FindExInfoBasic, &found,
                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND) {
    const int error = LastError();
    fail(DosErrorText(error), HostCause{walk.hostPath, error, {}});
  }
  for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    const auto name = DosBytesOf(found.cFileName);
    // Hidden (a leading dot), or no DOS name.
    if (!name || name->starts_with('.') || !IsDosHostName(*name)) continue;
    DosDirEntry entry = DosDirEntryOf(*name);
    if (entry.extension != wantedExtension) continue;
    entry.isDirectory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries.push_back(std::move(entry));
  }
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  if (entries.empty()) {
    fail(kFileNotFound,
         HostCause{walk.hostPath, 0, "no file or directory matches *." + wantedExtension});
  }
  SortDosDirEntries(entries);
  return entries;
}

std::string DosDrive::CurrentDirectory() const {
  const std::string cwd = WorkingDirectory();
  const std::string root = RootPathNow(cwd);
  std::string below;
  const std::string rootWithSlash = root.ends_with('\\') ? root : root + "\\";
  if (DosUpper(cwd + "\\").starts_with(DosUpper(rootWithSlash))) {
    below = cwd.substr(std::min(cwd.size(), rootWithSlash.size()));
  }
  // A drive's own root keeps its letter; any other directory is drive C, as on Linux.
  const bool driveRoot = root.size() == 3 && root[1] == ':' && root[2] == '\\';
  return std::string(1, driveRoot ? DosUpper(root.substr(0, 1))[0] : 'C') + ":\\" + DosUpper(below);
}

std::uint64_t DosDrive::FreeBytes(std::string_view dosDirectory) const {
  const DirectoryWalk walk = WalkDirectories(Root(), SplitDosPath(dosDirectory));
  if (!walk.failure.empty()) throw DosFailure(walk.failure, {}, {}, walk.cause);
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(SystemPath(HostChild(walk.hostPath, "")).c_str(), &available, nullptr,
                           nullptr)) {
    const int error = LastError();
    throw DosFailure(DosErrorText(error), {}, {}, HostCause{walk.hostPath, error, {}});
  }
  return available.QuadPart;
}

DosDrive::DirectoryLock DosDrive::LockDirectory(std::string_view dosDirectory,
                                                std::string_view dosFile) const {
  if (dosFile.empty()) return {};
  // An open of its own: the lock ends with the descriptor given back. A file that cannot be
  // opened is no lock; the open that follows tells why.
  HANDLE lock = INVALID_HANDLE_VALUE;
  try {
    FileOpening opening(Root(), dosFile);
    if (!opening.exists()) return {};
    lock = CreateFileW(SystemPath(opening.hostPath()).c_str(), GENERIC_READ, kShareAll, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  } catch (const DosFailure&) {
    return {};
  }
  if (lock == INVALID_HANDLE_VALUE) return {};
  FileDescriptor held(win32::NumberOf(lock));
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return {std::move(held), {}, {}};
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) {
    const DirectoryWalk walk = WalkDirectories(Root(), SplitDosPath(dosDirectory));
    throw DosFailure(kInUse, "locking", DisplayPath(dosDirectory),
                     HostCause{walk.hostPath, 0, "locked by another run"});
  }
  return {};  // a file system without locks: the run goes on as it always could
}

DriveRoot DosDrive::Root() const { return {hostRoot_, rootError_}; }

std::string DosDrive::RootPathNow(const std::string&) const { return hostRoot_; }

}  // namespace korvelt
