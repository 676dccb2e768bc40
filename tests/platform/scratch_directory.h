// A temporary host directory for tests on the real file system, removed with all it holds when
// the test ends, plus the few file helpers those tests share.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvelt::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = "/tmp/korvelt-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    if (path_.empty()) return;
    ::nftw(
        path_.c_str(),
        [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  /// Empty when mkdtemp failed.
  const std::string& path() const { return path_; }
  /// The host path of a relative name inside the directory.
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  void MakeDirectory(const std::string& relative) const {
    ::mkdir((*this / relative).c_str(), 0777);
  }
  void WriteFile(const std::string& relative, const std::string& content) const {
    std::ofstream(*this / relative, std::ios::binary) << content;
  }
  std::string ReadFile(const std::string& relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// The names in a directory, without "." and "..", sorted.
  std::vector<std::string> List(const std::string& relative = "") const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir((relative.empty() ? path_ : *this / relative).c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace korvelt::testing
