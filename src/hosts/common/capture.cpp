// Screenshots; see capture.hpp.
#include "hosts/common/capture.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "text/strings.hpp"

namespace kalvendo::platform {

namespace {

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
// absolute or starting with $HOME/. Empty when the file does not name one.
std::string XdgPicturesDirectory(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir =
      config != nullptr && *config == '/' ? std::string(config) : home + "/.config";
  std::ifstream file(config_dir + "/user-dirs.dirs");
  std::string line, value;
  while (std::getline(file, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 17, "XDG_PICTURES_DIR=") != 0) continue;
    std::string_view rest = std::string_view(line).substr(start + 17);
    if (rest.size() < 2 || rest.front() != '"') continue;
    const size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) continue;
    rest = rest.substr(1, close - 1);
    if (rest == "$HOME" || rest.substr(0, 6) == "$HOME/") {
      value = home + std::string(rest.substr(5));
    } else if (!rest.empty() && rest.front() == '/') {
      value = std::string(rest);
    }
  }
  return value;
}

std::string TwoDigits(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

}  // namespace

std::string PicturesDirectory() {
  const std::string home = HomeDirectory();
  const std::string xdg = XdgPicturesDirectory(home);
  if (IsDirectory(xdg)) return xdg;
  if (IsDirectory(home + "/Pictures")) return home + "/Pictures";
  return home;
}

bool SaveScreenshot(const Surface& picture, const std::string& dir, std::time_t when,
                    std::string& path, std::string& why) {
  std::tm local{};
  localtime_r(&when, &local);
  const std::string stem = dir + "/kalvendo-" + NumberText(local.tm_year + 1900) +
                           TwoDigits(local.tm_mon + 1) + TwoDigits(local.tm_mday) + "-" +
                           TwoDigits(local.tm_hour) + TwoDigits(local.tm_min) +
                           TwoDigits(local.tm_sec);
  // The name is claimed with O_EXCL, so a file that appears meanwhile is
  // never written over.
  for (int n = 1; n < 1000; ++n) {
    path = stem + (n == 1 ? "" : "-" + NumberText(n)) + ".png";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      why = dir + ": " + std::strerror(errno);
      return false;
    }
    close(fd);
    if (WritePng(picture, path)) return true;
    unlink(path.c_str());
    why = "cannot write " + path;
    return false;
  }
  why = "too many screenshots named " + stem;
  return false;
}

}  // namespace kalvendo::platform
