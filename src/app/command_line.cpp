// The options, their values and the texts of --help and --version.
#include "app/command_line.hpp"

#include <optional>

namespace kalvendo {

// Turns the program's arguments into a CommandLine, or into a CommandLineError holding the message
// to show, and keeps the fixed texts for --help and --version. ParseCommandLine works in two
// stages: a loop takes the arguments from left to right and fills in the action, language, file
// name and dates, then the checks after it judge the combination. Failures go through Fail, which
// fills the error. Dates are passed on as plain strings and are not checked as dates here.
const char* const kUsage =
    "Usage: kalvendo [--lang en|ru]\n"
    "  or:  kalvendo --report BIRTH [DATE] [--json | --png FILE] [--lang en|ru]\n"
    "  or:  kalvendo -h | --help | --version\n"
    "A biorhythm calculator: type your date of birth and a date, and see the\n"
    "day count, whether each cycle is in its upper or lower half, and the chart.\n"
    "With no option it opens its window (or, without a window system, asks in\n"
    "the terminal).\n"
    "\n"
    "  --lang en|ru    the questions and the report in English, or in Russian\n"
    "                  (the default)\n"
    "  --report BIRTH [DATE]\n"
    "                  no window and no keys: write the report for DATE (today\n"
    "                  when left out) of a person born on BIRTH, and exit;\n"
    "                  dates as YYYY-MM-DD, DD/MM/YYYY or DD.MM.YYYY\n"
    "  --json          with --report: the report as one JSON object\n"
    "  --png FILE      with --report: the screen of that pass as a 640x480 PNG\n"
    "  -h, --help      show this help and exit\n"
    "  --version       show the version and exit\n"
    "\n"
    "In the window: F11 or Alt+Enter full screen, PrintScreen or Ctrl+F5 a\n"
    "screenshot.\n"
    "\n"
    "Examples:\n"
    "  kalvendo --lang en\n"
    "  kalvendo --report 1975-11-17 2026-12-22\n"
    "  kalvendo --report 17/11/1975 --lang en\n"
    "  kalvendo --report 1975-11-17 2026-12-22 --json\n"
    "  kalvendo --report 17.11.1975 22.12.2026 --png pass.png\n"
    "\n"
    "The calendar has a leap day in every fourth year, 1900 and 2100 too, as the\n"
    "PC program it re-creates had: it is the Gregorian calendar from 1 March 1900\n"
    "to 28 February 2100. Where --report counts days that the Gregorian calendar\n"
    "counts otherwise, a note on standard error gives the Gregorian count.\n"
    "\n"
    "Exit status: 0 if all went well; 1 if --report's DATE cannot be counted\n"
    "from BIRTH (earlier than it, a day that does not exist, or more than 65535\n"
    "days later) or the output cannot be written; 2 for a bad command line.\n"
    "See kalvendo(1) for the others.\n"
    "\n"
    "Kalvendo home page: <https://kalvendo.example/>\n"
    "Report bugs to: <https://kalvendo.example/issues>\n";

const char* const kVersionText =
    "Kalvendo 1.0\n"
    "Copyright (C) 2026 The Kalvendo developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

// Returns false in every case, so a caller can set the error and leave the parser in one return
// statement.
bool Fail(CommandLineError& error, std::string message, bool try_help = true) {
  error = {std::move(message), try_help};
  return false;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string_view>& args, CommandLine& command_line,
                      CommandLineError& error) {
  // Clears what an earlier call left, since dates are appended below and would pile up.
  command_line = {};
  bool json = false, png = false, options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" and an empty argument count as dates, and the size test keeps arg[0] from being
    // read on an empty one. After "--" even "--json" lands here.
    if (options_ended || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      command_line.dates.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short options: only -h.
      if (arg[1] != 'h') return Fail(error, "invalid option -- '" + std::string(1, arg[1]) + "'");
      // Ends the parse at once, so the checks after the loop are skipped: "--json -h" gives help
      // although --report is absent. A bad option before it has already failed.
      command_line.action = CommandLine::Action::kHelp;
      return true;
    }
    // Only the first "=" splits, so "--png=a=b.png" gives the name "--png" and the value
    // "a=b.png". Without one, substr up to npos takes the whole argument.
    const size_t equals = arg.find('=');
    const std::string name(arg.substr(0, equals));
    // Tells an empty value from none: "--png=" has a value and fails after the loop, while "--png"
    // has none and takes the next argument.
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = arg.substr(equals + 1);
    const bool takes_value = name == "--lang" || name == "--png";
    const bool known = takes_value || name == "--help" || name == "--version" ||
                       name == "--report" || name == "--json";
    if (!known) return Fail(error, "unrecognized option '" + std::string(arg) + "'");
    if (!takes_value && value)
      return Fail(error, "option '" + name + "' doesn't allow an argument");
    if (takes_value && !value) {
      if (i + 1 == args.size()) return Fail(error, "option '" + name + "' requires an argument");
      // The increment consumes the argument, so the loop does not read it again as an option or a
      // date: "--png --json" names a file "--json".
      value = args[++i];
    }
    if (name == "--help" || name == "--version") {
      command_line.action =
          name == "--help" ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return true;
    }
    if (name == "--report") {
      command_line.action = CommandLine::Action::kReport;
    } else if (name == "--json") {
      json = true;
    } else if (name == "--png") {
      png = true;
      command_line.png_path = *value;
    } else {
      const std::optional<Language> language = ParseLanguage(*value);
      if (!language)
        return Fail(error, "invalid language '" + std::string(*value) + "' (en or ru)", false);
      command_line.language = *language;
    }
  }
  // Judged only now because options may come in any order, as in "--json --report 1975-11-17".
  const bool report = command_line.action == CommandLine::Action::kReport;
  if (!report && (json || png))
    return Fail(error, std::string(json ? "--json" : "--png") + " needs --report");
  if (json && png) return Fail(error, "--json and --png do not go together");
  if (png && command_line.png_path.empty()) return Fail(error, "--png needs a file name");
  // The limit doubles as the index of the first surplus argument: with --report a third date is
  // dates[2], without it the first one is dates[0].
  const size_t most_dates = report ? 2 : 0;
  if (command_line.dates.size() > most_dates) {
    return Fail(error, "unexpected argument '" + command_line.dates[most_dates] + "'");
  }
  if (report && command_line.dates.empty()) return Fail(error, "--report needs the date of birth");
  command_line.form = json  ? CommandLine::Form::kJson
                      : png ? CommandLine::Form::kPng
                            : CommandLine::Form::kText;
  return true;
}

}  // namespace kalvendo
