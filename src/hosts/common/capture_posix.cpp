// Where screenshots go on a POSIX desktop, and the files they make there.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "hosts/common/capture.hpp"
#include "hosts/common/capture_files.hpp"

namespace kalvendo::hosts {

namespace {

// A directory's path without slashes at its end ("" for the root), so that
// "/" and a name can be put after it.
std::string WithoutEndSlash(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The value of XDG_PICTURES_DIR as xdg-user-dirs writes it: a quoted path,
// absolute or starting with $HOME/, in which a backslash takes the next
// character as it is (\" is a quote). Empty when the file does not name one.
std::string XdgPicturesDirectory(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir =
      config != nullptr && *config == '/' ? std::string(config) : home + "/.config";
  std::ifstream file(config_dir + "/user-dirs.dirs");
  std::string line, value;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 17, "XDG_PICTURES_DIR=") != 0) continue;
    const std::string_view rest = std::string_view(line).substr(start + 17);
    if (rest.size() < 2 || rest.front() != '"') continue;
    std::string path;
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
      path += rest[i];
    }
    if (i == rest.size()) continue;  // no closing quote
    if (path == "$HOME" || path.compare(0, 6, "$HOME/") == 0) {
      value = home + path.substr(5);
    } else if (!path.empty() && path.front() == '/') {
      value = path;
    }
  }
  return value;
}

}  // namespace

std::string PicturesDirectory() {
  const std::string home = WithoutEndSlash(HomeDirectory());
  const std::string xdg = WithoutEndSlash(XdgPicturesDirectory(home));
  if (IsDirectory(xdg)) return xdg;
  if (IsDirectory(home + "/Pictures")) return home + "/Pictures";
  return home.empty() ? "/" : home;
}

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return local;
}

NewFile CreateNewFile(const std::string& path, std::FILE*& file, std::string& why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) return NewFile::kExists;
  if (fd >= 0) file = fdopen(fd, "wb");
  if (fd >= 0 && file != nullptr) return NewFile::kCreated;
  why = std::strerror(errno);
  if (fd >= 0) {
    close(fd);
    unlink(path.c_str());
  }
  return NewFile::kFailed;
}

std::FILE* OpenForWriting(const std::string& path) { return std::fopen(path.c_str(), "wbe"); }

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace kalvendo::hosts
