// A test helper for the installer's test: prints the program a Windows
// shortcut (.lnk) starts, as Windows' own shell reads it, so the test runs
// what the Start menu would.
//
//   shortcut_target.exe SHORTCUT.lnk   -> the target's path in UTF-8
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: shortcut_target SHORTCUT.lnk\n", stderr);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t path[MAX_PATH] = {};
  bool found = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
               SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
               SUCCEEDED(file->Load(argv[1], STGM_READ)) &&
               link->GetPath(path, MAX_PATH, nullptr, 0) == S_OK;
  if (file) file->Release();
  if (link) link->Release();
  CoUninitialize();
  if (!found) {
    std::fputs("shortcut_target: no target\n", stderr);
    return 1;
  }
  char utf8[4 * MAX_PATH];
  const int length = WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
  if (length <= 0) return 1;
  std::printf("%s\n", utf8);
  return 0;
}
