// The entry: reads the command line; answers --help, --version and --report
// without touching any display or the keyboard; otherwise runs the program
// in its window, or in the terminal where no window system is there (see
// host_choice.hpp).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/biorhythm.hpp"
#include "app/calendar.hpp"
#include "app/command_line.hpp"
#include "app/kalvendo.hpp"
#include "app/report.hpp"
#include "app/texts.hpp"
#include "hosts/common/capture_files.hpp"
#include "hosts/entry.hpp"
#include "hosts/script/script_host.hpp"
#include "pc/keys.hpp"
#include "pc/surface.hpp"
#include "text/cp866.hpp"

namespace {

using namespace kalvendo;

// How long the picture of --report --png lets the end-of-pass prompt blink
// before it is taken: as the golden screens of the same passes are.
constexpr int64_t kBlinkBeforePictureMs = 1000;

int Complain(const std::string& line, int status) {
  hosts::WriteStderr("kalvendo: " + line + "\n");
  return status;
}

// ": " and the system's words for the error, when there is one.
std::string Reason(int error) { return error != 0 ? std::string(": ") + std::strerror(error) : ""; }

// A closed or full standard output is said as GNU tools say it, with status
// 1: a script must not take a missing report for an empty one.
int Print(const std::string& text) {
  errno = 0;
  if (hosts::WriteStdout(text)) return 0;
  return Complain("write error" + Reason(errno), 1);
}

// The picture into the file, which is removed again when a write fails, so
// that no partial PNG is left to be taken for a picture.
int WritePngFile(const pc::Surface& picture, const std::string& path) {
  std::FILE* file = hosts::OpenForWriting(path);
  if (file == nullptr) return Complain("could not write '" + path + "'" + Reason(errno), 1);
  errno = 0;
  bool written = pc::WritePng(picture, file);
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return 0;
  hosts::RemoveFile(path);
  return Complain("could not write '" + path + "'" + Reason(error), 1);
}

// The pass the person would type, on the scripted host, taken as the
// window would show it at the blinking prompt.
int WritePicture(const CommandLine& command_line, hosts::ScriptHost& host, CalendarDate birth,
                 CalendarDate target, CalendarDate today) {
  host.Type(PassKeys(birth, target, SameDate(target, today)))
      .Pause(kBlinkBeforePictureMs)
      .Key(pc::kEsc);
  const int status = Run(host, command_line.language);
  if (status != 0)
    return Complain("the pass for the picture ended with status " + std::to_string(status), 1);
  return WritePngFile(host.LastPresented(), command_line.png_path);
}

int Report(const CommandLine& command_line) {
  SetLanguage(command_line.language);
  hosts::ScriptHost host(hosts::SystemToday());
  pc::SetHost(&host);
  CalendarDate today;
  Today(today);
  std::optional<CalendarDate> dates[2] = {std::nullopt, today};
  for (size_t i = 0; i < command_line.dates.size(); ++i) {
    dates[i] = ParseDateArgument(command_line.dates[i]);
    if (!dates[i]) {
      return Complain(
          "invalid date '" + command_line.dates[i] + "' (YYYY-MM-DD, DD/MM/YYYY or DD.MM.YYYY)", 2);
    }
  }
  const CalendarDate birth = *dates[0], target = *dates[1];
  const std::optional<uint16_t> days = DaysBetween(birth, target);
  if (!days) return Complain(Cp866ToUtf8(UncountableText(birth, target)), 1);
  // Beside the report, never in it: the report is the program's.
  const std::string note = GregorianNote(birth, target, *days);
  if (!note.empty()) std::fprintf(stderr, "kalvendo: %s", note.c_str());
  switch (command_line.form) {
    case CommandLine::Form::kText:
      return Print(ReportText(*days, target));
    case CommandLine::Form::kJson:
      return Print(ReportJson(birth, target, *days));
    case CommandLine::Form::kPng:
      return WritePicture(command_line, host, birth, target, today);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = hosts::CommandLineArguments(argc, argv);
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  CommandLine command_line;
  CommandLineError error;
  if (!ParseCommandLine(args, command_line, error)) {
    Complain(error.message, 2);
    if (error.try_help) hosts::WriteStderr(std::string(kTryHelp) + "\n");
    return 2;
  }
  switch (command_line.action) {
    case CommandLine::Action::kHelp:
      return Print(kUsage);
    case CommandLine::Action::kVersion:
      return Print(kVersionText);
    case CommandLine::Action::kReport:
      return Report(command_line);
    case CommandLine::Action::kRun:
      break;
  }
  const std::unique_ptr<pc::Host> host = hosts::MakeInteractiveHost();
  return Run(*host, command_line.language);
}
