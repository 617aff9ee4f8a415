// The scripted host as the tests use it: the program's scripted back end
// with 22/12/2026 as today, plus what only a test wants: a display that can
// refuse to open, a terminal whose writes fail, a watch on every frame and
// counts of what happened.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "hosts/script/script_host.hpp"

namespace kalvendo::hosts {

class VirtualHost : public ScriptHost {
 public:
  VirtualHost() : ScriptHost({2026, 12, 22}) {}

  // A quit_status no ending of the program's own gives, for runs that must
  // end by their own keys.
  static constexpr int kRanOutStatus = 99;

  // Make OpenDisplay fail this many times first (-1: always), saying why
  // (an empty reason leaves `why` as it was given).
  void RefuseDisplay(int times, std::string why = "no display (refused by the test)") {
    refusals_left_ = times;
    refusal_reason_ = std::move(why);
  }
  void FailTerminalWrites(bool fail) { fail_writes_ = fail; }
  // Called with every presented frame, at the clock time it is shown.
  void OnPresent(std::function<void(const pc::Surface&, int64_t)> watcher) {
    on_present_ = std::move(watcher);
  }

  int OpenAttempts() const { return open_attempts_; }
  int Presents() const { return presents_; }

  bool OpenDisplay(int width, int height, std::string& why) override;
  void Present(const pc::Frame& frame) override;
  bool TerminalWrite(const std::string& utf8) override;

 private:
  std::function<void(const pc::Surface&, int64_t)> on_present_;
  std::string refusal_reason_;
  int refusals_left_ = 0;
  int open_attempts_ = 0;
  int presents_ = 0;
  bool fail_writes_ = false;
};

}  // namespace kalvendo::hosts
