// The tests' knobs on the scripted host.
#include "support/virtual_host.hpp"

namespace kalvendo::hosts {

bool VirtualHost::OpenDisplay(int width, int height, std::string& why) {
  ++open_attempts_;
  if (refusals_left_ != 0) {
    if (refusals_left_ > 0) --refusals_left_;
    if (!refusal_reason_.empty())
      why = refusal_reason_;  // else, like a host with no words, says nothing
    return false;
  }
  return ScriptHost::OpenDisplay(width, height, why);
}

void VirtualHost::Present(const pc::Frame& frame) {
  ++presents_;
  ScriptHost::Present(frame);
  if (on_present_) on_present_(frame.surface, Now());
}

bool VirtualHost::TerminalWrite(const std::string& utf8) {
  return !fail_writes_ && ScriptHost::TerminalWrite(utf8);
}

}  // namespace kalvendo::hosts
