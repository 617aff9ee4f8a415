// How the fuzz targets turn arbitrary bytes into keys on the scripted host:
//   0x00 s   an extended key, scan code s (F1..F10 are 59..68, arrows 72..80)
//   0xFF n   n < 0x10: a pause of (n + 1) * 50 ms, so the end-of-pass
//            prompt blinks; n == 0x10: Ctrl-Break when allowed, else
//            nothing; any other n: the key n (0xFF 0xFF types 255)
//   b        any other byte: the key b (13 Enter, 27 Esc, 8 Backspace ...)
// A lone 0x00 or 0xFF at the end is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/virtual_host.hpp"

namespace kalvendo::fuzz {

constexpr uint8_t kExtendedPrefix = 0x00;
constexpr uint8_t kEscapePrefix = 0xFF;
constexpr uint8_t kCtrlBreakCode = 0x10;

// Scripts the keys; returns whether a Ctrl-Break was scripted.
inline bool ScriptKeys(const uint8_t* data, size_t size, hosts::VirtualHost& host,
                       bool allow_break) {
  bool scripted_break = false;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    if (byte != kExtendedPrefix && byte != kEscapePrefix) {
      host.Key(byte);
      continue;
    }
    if (++i == size) break;
    const uint8_t next = data[i];
    if (byte == kExtendedPrefix) {
      host.Extended(next);
    } else if (next < kCtrlBreakCode) {
      host.Pause((next + 1) * 50);
    } else if (next == kCtrlBreakCode) {
      if (allow_break) {
        host.CtrlBreak();
        scripted_break = true;
      }
    } else {
      host.Key(next);
    }
  }
  return scripted_break;
}

}  // namespace kalvendo::fuzz
