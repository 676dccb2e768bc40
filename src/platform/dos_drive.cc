#include "platform/dos_drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_failure.h"
#include "platform/dos_name.h"
#include "platform/dos_paths.h"
#include "platform/signals.h"

namespace korvelt {
namespace {

}  // namespace

// The drive root as opened at the start: every walk begins at its descriptor, or at the
// locked directory's when the path leads through it.
struct DriveRoot {
  const std::string& hostPath;
  int fd;
  int error;  // why it could not be opened
  const std::vector<std::string>& lockedNames;  // canonical, from the root
  int lockedFd;
  const std::string& lockedHostPath;
};

namespace {

// The outcome of walking the directories of a DOS path from the drive root: the last
// directory, or a DOS text with its host cause. Every step is taken relative to the directory
// found before it. hostPath is the last directory's, or the path that could not be walked.
struct DirectoryWalk {
  FileDescriptor opened;  // closed when the path names the root itself
  int fd = -1;            // the last directory: `opened`, or the root's descriptor
  std::string hostPath;
  std::string failure;
  HostCause cause;
};

std::string HostChild(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.ends_with('/')) path += '/';
  return path.append(name);
}

// Collects the names of a directory's entries; gives 0 or the errno of the failure.
int ReadEntryNames(int directoryFd, std::vector<std::string>& names) {
  const int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, ::closedir);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) return errno;
    names.emplace_back(entry->d_name);
  }
}

// Finds the host entry that DOS would take for dosName (canonical, upper case): the entry of
// exactly that name if there is one, else the first in byte order whose case folds to it.
// Gives 0 with hostName set, ENOENT when there is none, or the errno of a failure.
int FindEntry(int directoryFd, const std::string& dosName, std::string& hostName) {
  struct stat status;
  if (::fstatat(directoryFd, dosName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    hostName = dosName;
    return 0;
  }
  if (errno != ENOENT) return errno;
  std::vector<std::string> names;
  if (const int error = ReadEntryNames(directoryFd, names)) return error;
  std::optional<std::string> best;
  for (auto& name : names) {
    if (DosUpper(name) == dosName && (!best || name < *best)) best = std::move(name);
  }
  if (!best) return ENOENT;
  hostName = std::move(*best);
  return 0;
}

std::string MissingPathText(int error) {
  return error == ENOENT || error == ENOTDIR ? kPathNotFound : DosErrorText(error);
}

// True when the path's first components name the directories of `names`.
bool LeadsThrough(std::span<const std::string_view> components,
                  const std::vector<std::string>& names) {
  if (components.size() < names.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (CanonicalDosName(components[i]) != names[i]) return false;
  }
  return true;
}

// Opens each directory named by the components in turn, from the drive root.
DirectoryWalk WalkDirectories(const DriveRoot& root,
                              std::span<const std::string_view> components) {
  DirectoryWalk walk;
  walk.fd = root.fd;
  walk.hostPath = root.hostPath;
  if (root.fd >= 0 && root.lockedFd >= 0 && LeadsThrough(components, root.lockedNames)) {
    walk.fd = root.lockedFd;
    walk.hostPath = root.lockedHostPath;
    components = components.subspan(root.lockedNames.size());
  }
  const auto fail = [&walk](std::string text, std::string hostPath, int error,
                            std::string reason = {}) {
    walk.failure = std::move(text);
    walk.cause = HostCause{std::move(hostPath), error, std::move(reason)};
  };
  if (root.fd < 0) {
    fail(MissingPathText(root.error), root.hostPath, root.error);
    return walk;
  }
  for (std::string_view component : components) {
    const auto dosName = CanonicalDosName(component);
    if (!dosName) {
      fail(kBadFileName, HostChild(walk.hostPath, component), 0, kNoDosName);
      return walk;
    }
    std::string hostName;
    if (const int error = FindEntry(walk.fd, *dosName, hostName)) {
      fail(MissingPathText(error), HostChild(walk.hostPath, component), error);
      return walk;
    }
    const std::string hostPath = HostChild(walk.hostPath, hostName);
    // A link to a directory is followed: only the file at the end of the path is guarded.
    FileDescriptor next(::openat(walk.fd, hostName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!next.isOpen()) {
      fail(MissingPathText(errno), hostPath, errno);
      return walk;
    }
    walk.opened = std::move(next);
    walk.fd = walk.opened.get();
    walk.hostPath = hostPath;
  }
  return walk;
}

// Host paths are kept without "." components, doubled or trailing slashes.
std::string NormalizeHostPath(const std::string& path) {
  std::string normal;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != ".") {
      normal += '/';
      normal += part;
    }
    start = end + 1;
  }
  return normal.empty() ? "/" : normal;
}

// Where an open directory is on the host now, as the kernel names it; nothing when it cannot.
std::optional<std::string> KernelName(int fd) {
  if (fd < 0) return std::nullopt;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path || path[0] != '/') {
    return std::nullopt;
  }
  return std::string(path, static_cast<std::size_t>(length));
}

// A field of /proc/self/mountinfo with its octal escapes (\040 for a blank...) undone.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto octal = [&field](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                       (field[i + 3] - '0')));
      i += 3;
    } else {
      text.push_back(field[i]);
    }
  }
  return text;
}

// The fields of a line, split at blanks and tabs.
std::vector<std::string_view> FieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

// The lines of a small file of the system's (in /proc), read whole; none when it cannot be read.
// Not through a file stream: that pulls the stream and locale machinery into the static binary,
// whose start then takes a good part longer for every run.
std::vector<std::string> LinesOf(const std::string& path) {
  std::vector<std::string> lines;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return lines;
  std::string text;
  char block[4096];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Where the upper directory of the overlay's directory open on fd lies, as this system names
// it; nothing when fd is on no overlay, or on one without an upper directory, or its mount
// cannot be found.
std::optional<std::string> OverlayUpperOf(int fd, const std::string& path) {
  constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;
  struct statfs fileSystem;
  if (::fstatfs(fd, &fileSystem) != 0 || fileSystem.f_type != kOverlayMagic) return std::nullopt;
  std::string mountId;
  for (const std::string& line : LinesOf("/proc/self/fdinfo/" + std::to_string(fd))) {
    const auto fields = FieldsOf(line);
    if (fields.size() == 2 && fields[0] == "mnt_id:") mountId = fields[1];
  }
  for (const std::string& line : LinesOf("/proc/self/mountinfo")) {
    // id parent major:minor root mount-point options... - type source super-options
    const std::vector<std::string_view> fields = FieldsOf(line);
    if (fields.size() < 5 || fields[0] != mountId) continue;
    const std::string root = Unescaped(fields[3]);
    const std::string mountPoint = Unescaped(fields[4]);
    std::string_view options = fields.back();
    std::optional<std::string> upper;
    for (std::size_t at = 0; at <= options.size();) {
      const std::size_t end = std::min(options.find(',', at), options.size());
      if (options.substr(at, end - at).starts_with("upperdir=")) {
        upper = Unescaped(options.substr(at + 9, end - at - 9));
      }
      at = end + 1;
    }
    if (!upper) return std::nullopt;
    std::string below;
    if (path != mountPoint) {
      const std::string prefix = mountPoint == "/" ? "/" : mountPoint + "/";
      if (!path.starts_with(prefix)) return std::nullopt;
      below = path.substr(prefix.size() - 1);
    }
    return NormalizeHostPath(*upper + "/" + (root == "/" ? "" : root) + below);
  }
  return std::nullopt;
}

std::string WorkingDirectory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Only a regular file that has no other name and is not the export is emptied and written:
// through a second name the run would empty a file that is no import file, or the export
// before it is read.
bool MayBeWritten(const struct stat& status, std::span<const FileIdentity> kept) {
  if (!S_ISREG(status.st_mode) || status.st_nlink > 1) return false;
  return std::find(kept.begin(), kept.end(), IdentityOf(status)) == kept.end();
}

// Opens the final component of a DOS path for OpenForReading or OpenForWriting: the walk of
// its directories and the check of its name, both reported the same way.
class FileOpening {
 public:
  FileOpening(const DriveRoot& root, std::string_view dosPath)
      : displayPath_(DosDrive::DisplayPath(dosPath)), hostPath_(root.hostPath) {
    const auto components = SplitDosPath(dosPath);
    if (components.empty()) Fail(kBadFileName, 0, kNoDosName);
    directory_ = WalkDirectories(root, std::span(components).first(components.size() - 1));
    if (!directory_.failure.empty()) {
      throw DosFailure(directory_.failure, "opening", displayPath_, std::move(directory_.cause));
    }
    const std::string& directoryPath = directory_.hostPath;
    // Until the entry is found, the name as the program asked for it.
    hostPath_ = HostChild(directoryPath, components.back());
    const auto dosName = CanonicalDosName(components.back());
    if (!dosName) Fail(kBadFileName, 0, kNoDosName);
    dosName_ = *dosName;
    existingError_ = FindEntry(directory_.fd, dosName_, hostName_);
    if (existingError_ == 0) hostPath_ = HostChild(directoryPath, hostName_);
    if (existingError_ != 0 && existingError_ != ENOENT) FailWithErrno(existingError_);
    if (existingError_ != 0) newHostPath_ = HostChild(directoryPath, dosName_);
  }

  [[noreturn]] void Fail(const std::string& text, int error = 0, std::string reason = {}) const {
    throw DosFailure(text, "opening", displayPath_, HostCause{hostPath_, error, std::move(reason)});
  }
  [[noreturn]] void FailWithErrno(int error) const { Fail(DosErrorText(error), error); }
  /// A file the opening is about to make has its upper-case name from now on.
  void Creating() { hostPath_ = newHostPath_; }

  bool exists() const { return existingError_ == 0; }
  int directoryFd() const { return directory_.fd; }
  // The existing entry's host name, or the upper-case name under which a new file is made.
  const std::string& hostName() const { return exists() ? hostName_ : dosName_; }
  const std::string& displayPath() const { return displayPath_; }
  const std::string& hostPath() const { return hostPath_; }

 private:
  std::string displayPath_;
  std::string hostPath_;
  std::string newHostPath_;
  DirectoryWalk directory_;
  std::string dosName_;
  std::string hostName_;
  int existingError_ = ENOENT;
};

}  // namespace

DosDrive::DosDrive(std::string hostRoot) {
  // The only walk of the host path: whatever happens to it later, the run stays on this drive.
  // A relative path is walked from the working directory itself: one that has been removed
  // has no name to put in front of the path, and "/" in its place would be another drive.
  const char* path = hostRoot.empty() ? "." : hostRoot.c_str();
  root_ = FileDescriptor(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root_.isOpen()) rootError_ = errno;
  if (!hostRoot.starts_with('/')) {
    const std::string cwd = WorkingDirectory();
    if (!cwd.empty()) {
      hostRoot = cwd + "/" + hostRoot;
    } else if (auto name = KernelName(root_.get())) {
      hostRoot = std::move(*name);
    } else {
      hostRoot_ = std::move(hostRoot);  // nothing better to tell than the path as given
      return;
    }
  }
  hostRoot_ = NormalizeHostPath(hostRoot);
}

DosDrive DosDrive::FromEnvironment() {
  const char* drive = std::getenv("KORVELT_DRIVE");
  const bool set = drive != nullptr && *drive != '\0';
  DosDrive chosen(set ? drive : "/");
  chosen.rootIsDefault_ = !set;
  return chosen;
}

InputFile DosDrive::OpenForReading(std::string_view dosPath) const {
  FileOpening opening(Root(), dosPath);
  if (!opening.exists()) opening.Fail(kFileNotFound, ENOENT);
  // A FIFO export waits here for its writer; that is what reading it means. Any signal cuts
  // the wait short: one that ends the run ends it here, any other only prolongs the wait.
  int fd;
  do {
    ThrowIfInterrupted();
    fd = ::openat(opening.directoryFd(), opening.hostName().c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) opening.FailWithErrno(errno);
  InputFile file(FileDescriptor(fd), opening.displayPath(), opening.hostPath());
  struct stat status;
  if (::fstat(fd, &status) != 0) opening.FailWithErrno(errno);
  if (S_ISDIR(status.st_mode)) opening.Fail(kAccessError, EISDIR);
  return file;
}

OutputFile DosDrive::OpenForWriting(std::string_view dosPath,
                                    std::span<const FileIdentity> kept) const {
  FileOpening opening(Root(), dosPath);
  const int directoryFd = opening.directoryFd();
  const char* name = opening.hostName().c_str();
  struct stat status;
  // A link, a directory, a FIFO or a device at the name is refused as it stands, before
  // anything is opened.
  if (opening.exists()) {
    if (::fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
      opening.FailWithErrno(errno);
    if (!MayBeWritten(status, kept)) opening.Fail(kAccessError, 0, kRefusedImportFile);
  }
  // A file that is not there is made under its upper-case name; a failure to make it names
  // that path, not the one the program asked for.
  if (!opening.exists()) opening.Creating();
  // The same refusal holds if the entry was swapped meanwhile: O_NOFOLLOW stops a link, and
  // O_NONBLOCK keeps a FIFO from holding the open until the check below.
  const int fd = ::openat(directoryFd, name,
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) opening.FailWithErrno(errno);
  OutputFile file(FileDescriptor(fd), opening.displayPath(), opening.hostPath());
  if (::fstat(fd, &status) != 0) opening.FailWithErrno(errno);
  if (!MayBeWritten(status, kept)) opening.Fail(kAccessError, 0, kRefusedImportFile);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) opening.FailWithErrno(errno);
  // Emptied only now, so nothing refused above has lost its content. A new file is left as it
  // is: truncating it anyway would make the file system flush it at the close.
  if (status.st_size > 0 && ::ftruncate(fd, 0) != 0) opening.FailWithErrno(errno);
  return file;
}

bool DosDrive::Names(std::string_view dosPath, const FileIdentity& file) const {
  try {
    FileOpening opening(Root(), dosPath);
    struct stat status;
    return opening.exists() &&
           ::fstatat(opening.directoryFd(), opening.hostName().c_str(), &status,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
           IdentityOf(status) == file;
  } catch (const DosFailure&) {
    return false;  // a path that cannot be walked names nothing
  }
}

std::vector<DosDirEntry> DosDrive::Search(std::string_view dosDirectory,
                                          std::string_view extension) const {
  const std::string pattern = SearchPattern(dosDirectory, extension);
  const auto components = SplitDosPath(dosDirectory);
  DirectoryWalk walk = WalkDirectories(Root(), components);
  const auto fail = [&](const std::string& text, HostCause cause) {
    throw DosFailure(text, "searching", pattern, std::move(cause));
  };
  if (walk.failure == kPathNotFound) fail(kFileNotFound, std::move(walk.cause));
  if (!walk.failure.empty()) fail(walk.failure, std::move(walk.cause));
  std::vector<std::string> names;
  if (const int error = ReadEntryNames(walk.fd, names)) {
    fail(DosErrorText(error), HostCause{walk.hostPath, error, {}});
  }

  const std::string wantedExtension = DosUpper(extension);
  std::vector<DosDirEntry> entries;
  for (const std::string& name : names) {
    if (name.starts_with('.') || !IsDosHostName(name)) continue;  // hidden, or no DOS name
    DosDirEntry entry = DosDirEntryOf(name);
    if (entry.extension != wantedExtension) continue;
    struct stat status;
    if (::fstatat(walk.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) continue;
    entry.isDirectory = S_ISDIR(status.st_mode);
    entries.push_back(std::move(entry));
  }
  if (entries.empty()) {
    fail(kFileNotFound, HostCause{walk.hostPath, 0, "no file or directory matches *." + wantedExtension});
  }

  SortDosDirEntries(entries);
  return entries;
}

std::string DosDrive::CurrentDirectory() const {
  const std::string cwd = WorkingDirectory();
  const std::string root = RootPathNow(cwd);
  std::string below;
  if (root == "/") {
    below = cwd.empty() ? std::string() : cwd.substr(1);
  } else if (cwd.starts_with(root + "/")) {
    below = cwd.substr(root.size() + 1);
  }
  std::replace(below.begin(), below.end(), '/', '\\');
  return "C:\\" + DosUpper(below);
}

std::uint64_t DosDrive::FreeBytes(std::string_view dosDirectory) const {
  DirectoryWalk walk = WalkDirectories(Root(), SplitDosPath(dosDirectory));
  if (!walk.failure.empty()) throw DosFailure(walk.failure, {}, {}, std::move(walk.cause));
  struct statvfs status;
  if (::fstatvfs(walk.fd, &status) != 0) {
    throw DosFailure(DosErrorText(errno), {}, {}, HostCause{walk.hostPath, errno, {}});
  }
  return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}

namespace {

// Gives 0, or the errno of flock(2); EWOULDBLOCK: another holds it.
int LockExclusively(int fd) {
  int result;
  while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  return result == 0 ? 0 : errno;
}

// An overlay's directory and its upper directory are two inodes with locks of their own: a run
// through the overlay locks the upper one too, which is what a run that reaches it by its own
// path locks. One whose upper directory is in no mount namespace of ours can only be reached
// from another system's view, which no lock of ours reaches.
struct UpperLock {
  FileDescriptor fd;
  std::string path;
  std::string unlocked;  // why there is none although there is an upper directory here
  bool busy = false;     // another run holds it
};

UpperLock LockUpperOf(int fd) {
  UpperLock upper;
  const std::optional<std::string> path = KernelName(fd);
  const std::optional<std::string> upperPath = path ? OverlayUpperOf(fd, *path) : std::nullopt;
  if (!upperPath) return upper;
  upper.path = *upperPath;
  const auto open = [&upper] {
    upper.fd = FileDescriptor(::open(upper.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return upper.fd.isOpen() ? 0 : errno;
  };
  int error = open();
  struct stat status;
  if (error == ENOENT && ::fstat(fd, &status) == 0) {
    // Still in a lower layer only: the overlay copies it up, as the first file written into
    // it would, when it is given its own mode.
    if (::fchmod(fd, status.st_mode & 07777) != 0) {
      upper.unlocked = "it lies in a lower layer, and cannot be copied up to " + upper.path +
                       ": " + std::strerror(errno);
      return upper;
    }
    error = open();
    if (error == ENOENT) return upper;  // another system's view
  }
  if (error == 0) error = LockExclusively(upper.fd.get());
  if (error == EWOULDBLOCK) upper.busy = true;
  if (error != 0 && error != EWOULDBLOCK) {
    upper.unlocked = "its upper directory " + upper.path + " cannot be locked: " + std::strerror(error);
    upper.fd = {};
  }
  return upper;
}

}  // namespace

DosDrive::DirectoryLock DosDrive::LockDirectory(std::string_view dosDirectory,
                                                std::string_view) const {
  DirectoryWalk walk = WalkDirectories(Root(), SplitDosPath(dosDirectory));
  if (!walk.failure.empty()) return {};
  // The lock needs an open of its own: one shared with the root's would outlive this one.
  FileDescriptor lock = walk.opened.isOpen()
                            ? std::move(walk.opened)
                            : FileDescriptor(::openat(walk.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!lock.isOpen()) return {};
  const auto inUse = [&](const std::string& hostPath) {
    return DosFailure(kInUse, "locking", DisplayPath(dosDirectory),
                      HostCause{hostPath, 0, "locked by another run"});
  };
  const int error = LockExclusively(lock.get());
  if (error == EWOULDBLOCK) throw inUse(walk.hostPath);
  DirectoryLock held;
  if (error == 0) {
    UpperLock upper = LockUpperOf(lock.get());
    if (upper.busy) throw inUse(upper.path);
    held.upper = std::move(upper.fd);
    held.unlockedUpper = std::move(upper.unlocked);
  }
  // The files go where the lock is, whatever the directory's name leads to later. An open of
  // its own, so that the lock ends with the descriptor given back.
  FileDescriptor locked(::openat(lock.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (locked.isOpen()) {
    lockedNames_.clear();
    for (std::string_view component : SplitDosPath(dosDirectory)) {
      lockedNames_.push_back(*CanonicalDosName(component));  // the walk found each
    }
    locked_ = std::move(locked);
    lockedHostPath_ = walk.hostPath;
  }
  // Without locks on its file system, the run goes on as it always could.
  if (error == 0) held.directory = std::move(lock);
  return held;
}

DriveRoot DosDrive::Root() const {
  return {hostRoot_, root_.get(), rootError_, lockedNames_, locked_.get(), lockedHostPath_};
}

std::string DosDrive::RootPathNow(const std::string& cwd) const {
  // A path that leads to the working directory has no links in it: where it still names the
  // root, that is the root's name. Cheaper than asking the kernel, which takes a good part of
  // a small run.
  if (cwd == hostRoot_ || cwd.starts_with(hostRoot_.ends_with('/') ? hostRoot_ : hostRoot_ + "/")) {
    struct stat atPath, opened;
    if (::stat(hostRoot_.c_str(), &atPath) == 0 && ::fstat(root_.get(), &opened) == 0 &&
        atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino) {
      return hostRoot_;
    }
  }
  // The kernel knows where the root is now, also after a rename.
  if (auto name = KernelName(root_.get())) return std::move(*name);
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(hostRoot_.c_str(), nullptr),
                                                       std::free);
  return resolved ? std::string(resolved.get()) : hostRoot_;
}

}  // namespace korvelt
