// Screenshots; see capture.hpp. The files are named and written here for
// every system; capture_files.hpp gives the system's own calls.
#include "hosts/common/capture.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hosts/common/capture_files.hpp"
#include "text/strings.hpp"

namespace kalvendo::hosts {

namespace {

std::string WithoutEndSeparator(std::string path) {
  while (!path.empty() && std::strchr(kPathSeparators, path.back()) != nullptr) path.pop_back();
  return path;
}

std::string TwoDigits(int n) {
  return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10);
}

}  // namespace

bool SaveScreenshot(const pc::Surface& picture, const std::string& dir, std::time_t when,
                    std::string& path, std::string& why) {
  const std::tm local = LocalTime(when);
  const std::string stem = WithoutEndSeparator(dir) + kPathSeparator + "kalvendo-" +
                           NumberText(local.tm_year + 1900) + TwoDigits(local.tm_mon + 1) +
                           TwoDigits(local.tm_mday) + "-" + TwoDigits(local.tm_hour) +
                           TwoDigits(local.tm_min) + TwoDigits(local.tm_sec);
  // The name is claimed by creating the file, so a file that appears
  // meanwhile is never written over.
  for (int n = 1; n < 1000; ++n) {
    path = stem + (n == 1 ? "" : "-" + NumberText(n)) + ".png";
    std::FILE* file = nullptr;
    std::string reason;
    const NewFile created = CreateNewFile(path, file, reason);
    if (created == NewFile::kExists) continue;
    if (created == NewFile::kFailed) {
      why = dir + ": " + reason;
      return false;
    }
    // Written through the file that claimed the name: the name may already
    // lead elsewhere (a link put in its place meanwhile).
    errno = 0;
    bool written = WritePng(picture, file);
    int error = errno;
    if (std::fclose(file) != 0 && written) {
      written = false;
      error = errno;
    }
    if (written) return true;
    RemoveFile(path);
    why = "cannot write " + path;
    if (error == ENOSPC) {
      why += ": no space left";
    } else if (error != 0) {
      why += std::string(": ") + std::strerror(error);
    }
    return false;
  }
  why = "too many screenshots named " + stem;
  return false;
}

std::string SaveShownPicture(const std::vector<uint8_t>& shown, int width, int height) {
  pc::Surface picture(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.Set(x, y, shown[static_cast<size_t>(y) * width + x]);
  std::string path, why;
  if (SaveScreenshot(picture, PicturesDirectory(), std::time(nullptr), path, why)) {
    return "saved " + path;
  }
  return "could not save the screenshot: " + why;
}

}  // namespace kalvendo::hosts
