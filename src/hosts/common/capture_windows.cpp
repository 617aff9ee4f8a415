// Where screenshots go on Windows (the person's Pictures folder), and the
// files they make there. CREATE_NEW claims a name the way O_EXCL does on
// POSIX: the C runtime's fopen "x" is ignored by msvcrt and would replace
// a file of the same name.
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "hosts/common/capture.hpp"
#include "hosts/common/capture_files.hpp"
#include "text/utf16.hpp"

namespace kalvendo::hosts {

namespace {

std::string SystemReason(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer, so it must be released with LocalFree once it has been copied.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? WideToUtf8(text) : std::string();
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break, which would spoil the one-line reason. If
  // nothing is left, the number stands in, as in "error 5".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

}  // namespace

std::string PicturesDirectory() {
  wchar_t* folder = nullptr;
  std::string dir;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &folder) == S_OK &&
      folder != nullptr) {
    dir = WideToUtf8(folder);
  }
  // The folder string is the caller's to free whether or not the call succeeded; a null pointer is
  // accepted.
  CoTaskMemFree(folder);
  if (!dir.empty()) return dir;
  // Falls back to the profile directory, then to the current one, so the result is not empty for
  // want of a Pictures folder.
  const wchar_t* profile = _wgetenv(L"USERPROFILE");
  return profile != nullptr && *profile != L'\0' ? WideToUtf8(profile) : std::string(".");
}

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  // Microsoft's localtime_s takes the result first and the time second, the reverse of the C11
  // order.
  localtime_s(&local, &when);
  return local;
}

NewFile CreateNewFile(const std::string& path, std::FILE*& file, std::string& why) {
  const std::wstring wide = Utf8ToWide(path);
  // The share mode of 0 keeps others from opening the file until it is closed.
  const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::kExists;
    why = SystemReason(error);
    return NewFile::kFailed;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  // Ownership moves along: the descriptor takes over the handle, then the stream takes over the
  // descriptor, so the caller's fclose releases all three. The caller must pass file as nullptr,
  // since it is tested below even when no descriptor was made.
  if (fd >= 0) file = _fdopen(fd, "wb");
  if (file != nullptr) return NewFile::kCreated;
  why = "cannot open the new file";
  // Only the outermost owner is closed; _close also closes the handle beneath it.
  if (fd >= 0) {
    _close(fd);
  } else {
    CloseHandle(handle);
  }
  // Comes after the close, because a file opened without sharing cannot be deleted while its
  // handle is open.
  DeleteFileW(wide.c_str());
  return NewFile::kFailed;
}

std::FILE* OpenForWriting(const std::string& path) {
  // Binary mode keeps the C runtime from turning each 0x0A byte into 0x0D 0x0A, which would
  // corrupt a PNG.
  return _wfopen(Utf8ToWide(path).c_str(), L"wb");
}

void RemoveFile(const std::string& path) { DeleteFileW(Utf8ToWide(path).c_str()); }

}  // namespace kalvendo::hosts
