// The current DOS drive on the host. A host directory (KORVELT_DRIVE; by default "/", on
// Windows the root of the working directory's drive) is the drive's root; DOS paths like
// "\temp\import01.fbb" are resolved below it, each component matched against the existing entries
// without regard to letter case. New entries are created with upper-case names, the way the DOS
// file system stores them. Names follow the 8.3 rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/input_file.h"
#include "platform/output_file.h"

namespace korvelt {

struct DriveRoot;

/// One entry of a directory search, as the DOS file system stores it (upper case).
struct DosDirEntry {
  std::string name;       // part before the period, 1-8 characters
  std::string extension;  // part after the period, 0-3 characters
  bool isDirectory = false;

  bool operator==(const DosDirEntry&) const = default;
};

class DosDrive {
 public:
  /// hostRoot is made absolute; it need not end in a slash.
  /// The root is opened here, once: every DOS path is walked from it, wherever its host path
  /// leads later. A root that cannot be opened fails every call that looks at the drive, the
  /// way a missing path does.
  explicit DosDrive(std::string hostRoot);
  /// The drive named by KORVELT_DRIVE, or the default root when it is unset or empty.
  static DosDrive FromEnvironment();

  const std::string& hostRoot() const { return hostRoot_; }
  /// True for the drive FromEnvironment gave because KORVELT_DRIVE is unset or empty, where
  /// failure lines should say so ("/" on Linux; not the working directory's drive on Windows).
  bool rootIsDefault() const { return rootIsDefault_; }

  /// Opens an existing file for sequential reading; a link to it is followed, and a FIFO waits
  /// for its writer (a terminating signal meanwhile throws Interrupted). Fails with "File not found", "Path not found" (a directory of the path
  /// missing), "Bad file name" (no valid 8.3 name), "Path/File access error" (a directory),
  /// "Permission denied"...
  InputFile OpenForReading(std::string_view dosPath) const;

  /// Creates the file with an upper-case name, or empties the existing one whatever its case.
  /// Anything but a regular file of one name at the name (a symbolic link, a hard link, a
  /// directory, a FIFO, a device), and any of the files `kept` under any name (the export, a
  /// standard output or error that is a file), fails with "Path/File access error" and is left
  /// as it is. Fails like OpenForReading otherwise, "Bad file name" included for a base name
  /// over eight characters or an extension over three.
  OutputFile OpenForWriting(std::string_view dosPath,
                            std::span<const FileIdentity> kept = {}) const;
  /// True when the name leads to that very file, a link at the name not followed.
  bool Names(std::string_view dosPath, const FileIdentity& file) const;

  /// The entries of dosDirectory whose extension equals `extension` (letter case ignored), files
  /// and subdirectories, in the byte order of "NAME.EXT". Hidden entries (a leading dot), host
  /// names that are no valid DOS name, symbolic links and special files are left out. Fails
  /// with "File not found" when none matches or the directory does not exist.
  std::vector<DosDirEntry> Search(std::string_view dosDirectory, std::string_view extension) const;

  /// "C:\" followed by the working directory below the drive root, upper case, backslashes;
  /// "C:\" when the working directory is the root or lies outside it. Never fails.
  std::string CurrentDirectory() const;

  /// Bytes available to the user on the file system that holds dosDirectory. Throws DosFailure
  /// when the directory is missing or its file system cannot tell.
  std::uint64_t FreeBytes(std::string_view dosDirectory) const;

  /// An exclusive lock on a directory, held for as long as this lives.
  struct DirectoryLock {
    FileDescriptor directory;  // closed: no lock
    /// Of a directory of an overlay mount, its upper directory too: a run that reaches the
    /// upper directory by its own path locks that, not the overlay's directory.
    FileDescriptor upper;
    /// Why the upper directory is not locked although there is one; empty when it is, or
    /// when there is none to be reached from here.
    std::string unlockedUpper;
  };

  /// Takes an exclusive lock on dosDirectory, and on the upper directory of an overlay's;
  /// nothing is created. Throws DosFailure("In use by another run", "locking", ...) when
  /// another process holds either. No lock when the directory cannot be opened (the opens
  /// that follow tell why) or its file system has no locks. From then on every path through
  /// dosDirectory leads into the directory locked, even when it is renamed or another takes
  /// its name. dosFile: the DOS path of a file in it that every run reads (the export). Where
  /// a directory cannot be locked (Windows), the lock is a byte of that file far past its end,
  /// which holds over SMB too; without the file there is none.
  DirectoryLock LockDirectory(std::string_view dosDirectory, std::string_view dosFile = {}) const;

  /// The path as DOS would show it: upper case, backslashes ("\TEMP\IMPORT01.FBB").
  static std::string DisplayPath(std::string_view dosPath);

 private:
  /// Where the root is on the host now, links resolved; cwd is the working directory's path.
  std::string RootPathNow(const std::string& cwd) const;

  /// Where every walk starts.
  DriveRoot Root() const;

  std::string hostRoot_;
  bool rootIsDefault_ = false;
  FileDescriptor root_;
  int rootError_ = 0;  // why the root could not be opened
  // The directory LockDirectory locked; set by it, hence mutable.
  mutable std::vector<std::string> lockedNames_;
  mutable FileDescriptor locked_;
  mutable std::string lockedHostPath_;
};

}  // namespace korvelt
