// The terminal key decoder on arbitrary bytes, as a terminal (or something
// posing as one) might send them. It must not crash or hang, must give only
// keys and Ctrl+Breaks, must hold nothing after its wait runs out, and must
// decode the same bytes to the same keys however reads cut them up.
//
// The first byte seeds where the reads are cut; the rest is the stream.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_keys.hpp"

using kalvendo::hosts::TerminalKeyDecoder;
using kalvendo::pc::EventKind;
using kalvendo::pc::HostEvent;

namespace {

bool Same(const std::vector<HostEvent>& a, const std::vector<HostEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].code != b[i].code || a[i].extended != b[i].extended)
      return false;
  }
  return true;
}

// Two end marks after a start: the first may be the paste's own.
bool PasteHoldsItsOwnEndMark(std::string_view bytes) {
  const size_t start = bytes.find("\x1b[200~");
  if (start == std::string_view::npos) return false;
  const size_t end = bytes.find("\x1b[201~", start);
  return end != std::string_view::npos && bytes.find("\x1b[201~", end + 1) != std::string_view::npos;
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "terminal key decoder: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint32_t cuts = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  TerminalKeyDecoder whole;
  std::vector<HostEvent> at_once;
  whole.Feed(bytes, at_once);
  whole.Flush(at_once);
  Check(!whole.Pending(), "bytes held after the wait ran out");

  TerminalKeyDecoder pieces;
  std::vector<HostEvent> in_pieces;
  for (size_t at = 0; at < bytes.size();) {
    cuts = cuts * 1103515245u + 12345u;
    const size_t length = 1 + (cuts >> 16) % 16;
    pieces.Feed(bytes.substr(at, length), in_pieces);
    at += length;
  }
  pieces.Flush(in_pieces);
  // A paste holding an end mark of its own ends at the last mark its read
  // holds (a terminal sends a paste in one write), so there the reads decide.
  if (!PasteHoldsItsOwnEndMark(bytes)) {
    Check(Same(at_once, in_pieces), "the keys depend on where the reads were cut");
    Check(whole.TakeActions() == pieces.TakeActions(),
          "the host's own keys depend on where the reads were cut");
  }

  for (const HostEvent& event : at_once) {
    Check(event.kind == EventKind::kKey || event.kind == EventKind::kCtrlBreak,
          "an event that is not a key");
    Check(!event.extended || event.code != 0, "an extended key without a scan code");
  }
  return 0;
}
