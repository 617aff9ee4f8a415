// The display choice: the window first, the terminal second.
#include "hosts/host_choice.hpp"

namespace kalvendo::hosts {

bool HostChoice::OpenDisplay(int width, int height, std::string& why) {
  CloseDisplay();
  if (window_.OpenDisplay(width, height, why)) {
    active_ = &window_;
    return true;
  }
  std::string terminal_why;
  if (terminal_.OpenDisplay(width, height, terminal_why)) {
    active_ = &terminal_;
    return true;
  }
  why += "; " + terminal_why;
  return false;
}

void HostChoice::CloseDisplay() {
  active_->CloseDisplay();
  active_ = &window_;
}

}  // namespace kalvendo::hosts
