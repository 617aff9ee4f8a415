// The command line, read by the GNU conventions: long options with their
// value after "=" or as the next argument, "--" ending the options, --help
// and --version answered as soon as they are met, and a bad option named in
// one line that points to --help.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/texts.hpp"

namespace kalvendo {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kReport };
  enum class Form { kText, kJson, kPng };
  Action action = Action::kRun;
  Language language = Language::kRussian;
  Form form = Form::kText;
  std::string png_path;
  // BIRTH and DATE of --report, unparsed.
  std::vector<std::string> dates;
};

struct CommandLineError {
  std::string message;  // without the program's name
  // A misused option is followed by a pointer to --help; a malformed value
  // is said in its one line.
  bool try_help = true;
};

// Reads the arguments after the program's name. False with the error when
// they do not make a command line.
bool ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& command_line,
                      CommandLineError& error);

extern const char* const kUsage;
extern const char* const kVersionText;
inline constexpr const char* kTryHelp = "Try 'kalvendo --help' for more information.";

}  // namespace kalvendo
