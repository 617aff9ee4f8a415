// Memory over a long run: many passes of random answers in one run of the
// program on the scripted host, printing the resident set size after the
// first pass and every thousandth. Each pass is scripted only when the one
// before has been answered, so the figures are the program's, not a
// script's waiting keys.
//
// usage: kalvendo_long_run [passes]   (default 10000)
// Exits non-zero unless every pass ran and the last Esc ended the run.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/kalvendo.hpp"
#include "support/long_run_script.hpp"

namespace {

using namespace kalvendo;

long ResidentKiB() {
  long size_pages = 0, resident_pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &size_pages, &resident_pages);
  std::fclose(statm);
  return read == 2 ? resident_pages * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

class LongRunHost : public hosts::VirtualHost {
 public:
  LongRunHost(int passes, uint32_t seed) : script_(*this, seed, {22, 12, 2026}), passes_(passes) {
    SetToday({2026, 12, 22});
    SetQuitStatus(kRanOutStatus);  // the script ran dry: a failed run
  }

  int PassesAnswered() const { return answered_; }

  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override {
    if (ScriptDone() && scripted_ < passes_) {
      ++scripted_;
      script_.Pass(scripted_ == passes_);
    }
    if (!VirtualHost::WaitEvent(deadline_ms, event)) return false;
    if (ScriptDone() && scripted_ > answered_) {
      // That was the key ending a pass: its report and chart are up.
      answered_ = scripted_;
      if (answered_ == 1 || answered_ % 1000 == 0 || answered_ == passes_) {
        std::printf("after pass %5d: resident %6ld KiB\n", answered_, ResidentKiB());
        std::fflush(stdout);
      }
    }
    return true;
  }

 private:
  testing::LongRunScript script_;
  int passes_;
  int scripted_ = 0;
  int answered_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (passes < 1) {
    std::fprintf(stderr, "usage: %s [passes]\n", argv[0]);
    return 2;
  }
  LongRunHost host(passes, 20261222);
  const int status = Run(host);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d passes, exit status %d, peak resident %ld KiB\n", host.PassesAnswered(), status,
              usage.ru_maxrss);
  return status == 0 && host.PassesAnswered() == passes && host.ScriptDone() ? 0 : 1;
}
