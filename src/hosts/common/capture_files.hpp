// The little of the file system that screenshots and the entry's --png
// need, files named in UTF-8, given once for POSIX (capture_posix.cpp) and
// once for Windows (capture_windows.cpp), so that capture.cpp names and
// writes the files the same way on both.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace kalvendo::hosts {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr const char* kPathSeparators = "\\/";
#else
constexpr char kPathSeparator = '/';
constexpr const char* kPathSeparators = "/";
#endif

// The local time of `when`.
std::tm LocalTime(std::time_t when);

enum class NewFile { kCreated, kExists, kFailed };
// Creates the file only where no file of that name is (never following a
// link left in its place), open for writing in binary; kFailed with the
// system's reason.
NewFile CreateNewFile(const std::string& path, std::FILE*& file, std::string& why);
// Creates or empties the file, open for writing in binary; nullptr with
// errno set on failure.
std::FILE* OpenForWriting(const std::string& path);
void RemoveFile(const std::string& path);

}  // namespace kalvendo::hosts
