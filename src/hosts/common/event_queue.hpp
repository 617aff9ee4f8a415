// The host events a back end has taken from its window system, terminal or
// page and not yet handed to the program, oldest first.
#pragma once

#include <deque>
#include <vector>

#include "pc/host.hpp"

namespace kalvendo::hosts {

class EventQueue {
 public:
  // A quit right behind another quit is dropped: closing a window brings
  // both a close and a quit, and one is enough.
  void Push(const pc::HostEvent& event) {
    if (event.kind == pc::EventKind::kQuit && !events_.empty() &&
        events_.back().kind == pc::EventKind::kQuit) {
      return;
    }
    events_.push_back(event);
  }
  void Push(const std::vector<pc::HostEvent>& events) {
    for (const pc::HostEvent& event : events) Push(event);
  }
  // The oldest event; false when there is none.
  bool Pop(pc::HostEvent& event) {
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
  }
  bool Empty() const { return events_.empty(); }
  void Clear() { events_.clear(); }

 private:
  std::deque<pc::HostEvent> events_;
};

}  // namespace kalvendo::hosts
