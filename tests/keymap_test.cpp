// The PC codes every back end's keys turn into.
#include "hosts/common/keymap.hpp"

#include <gtest/gtest.h>

#include "text/cp866.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

// Each row goes from a key's name through KeyFromCodeName to KeyDownEvent with the modifiers held,
// and the outcome is compared with the row. A key that gives nothing must make KeyDownEvent return
// false, which is how letters without Ctrl or Alt are left to arrive as text through TextKeys.
TEST(KeymapTest, KeysGiveThePcCodes) {
  // The four flags are in the order shift, ctrl, alt, num_lock; the rows that write them out in
  // braces depend on it.
  constexpr KeyModifiers kNone{};
  constexpr KeyModifiers kShift{true, false, false, false};
  constexpr KeyModifiers kCtrl{false, true, false, false};
  constexpr KeyModifiers kAlt{false, false, true, false};
  constexpr KeyModifiers kNumLock{false, false, false, true};
  const struct {
    const char* name;
    KeyModifiers mods;
    // Not compared in rows whose code is -1, since no event comes out of them.
    EventKind kind;
    int code;  // -1: the key gives nothing of its own
    // Tells apart equal numbers: 16 with it set is Alt+Q, while a plain 13 is Enter's character.
    bool extended;
  } cases[] = {
      {"Enter", kNone, EventKind::kKey, 13, false},
      {"NumpadEnter", kNone, EventKind::kKey, 13, false},
      {"Escape", kNone, EventKind::kKey, 27, false},
      {"Backspace", kNone, EventKind::kKey, 8, false},
      {"Backspace", kCtrl, EventKind::kKey, 127, false},  // erases the whole line
      {"Tab", kNone, EventKind::kKey, 9, false},
      {"Tab", kShift, EventKind::kKey, 15, true},
      {"F1", kNone, EventKind::kKey, 59, true},
      {"F6", kShift, EventKind::kKey, 89, true},
      {"F10", kCtrl, EventKind::kKey, 103, true},
      {"F12", kAlt, EventKind::kKey, 140, true},
      {"ArrowUp", kNone, EventKind::kKey, 72, true},
      {"ArrowLeft", kCtrl, EventKind::kKey, 115, true},
      {"Delete", kNone, EventKind::kKey, 83, true},
      {"PageDown", kAlt, EventKind::kKey, 161, true},
      {"KeyA", kCtrl, EventKind::kKey, 1, false},
      {"KeyZ", kCtrl, EventKind::kKey, 26, false},
      {"KeyQ", kAlt, EventKind::kKey, 16, true},
      {"KeyC", kCtrl, EventKind::kCtrlBreak, 0, false},
      {"Pause", kCtrl, EventKind::kCtrlBreak, 0, false},
      {"Pause", kNone, EventKind::kKey, -1, false},
      {"KeyA", kNone, EventKind::kKey, -1, false},   // comes as text
      {"KeyA", kShift, EventKind::kKey, -1, false},  // comes as text
      // The keypad is the cursor block without NumLock, or with Shift under it.
      {"Numpad7", kNone, EventKind::kKey, 71, true},
      {"Numpad7", kNumLock, EventKind::kKey, -1, false},
      {"Numpad7", {true, false, false, true}, EventKind::kKey, 71, true},
      {"NumpadDecimal", kNone, EventKind::kKey, 83, true},
      {"Numpad5", kNone, EventKind::kKey, -1, false},
      {"ShiftLeft", kNone, EventKind::kKey, -1, false},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so no field can pass on a value left by the row before.
    HostEvent event;
    const bool gives = KeyDownEvent(KeyFromCodeName(c.name), c.mods, event);
    // The flags print as digits, so Shift with NumLock reads "Numpad7 with mods 1001".
    const std::string what = std::string(c.name) + " with mods " + std::to_string(c.mods.shift) +
                             std::to_string(c.mods.ctrl) + std::to_string(c.mods.alt) +
                             std::to_string(c.mods.num_lock);
    // Stops the test at the first mismatch, because the fields below mean something only when an
    // event was given.
    ASSERT_EQ(gives, c.code >= 0 || c.kind == EventKind::kCtrlBreak) << what;
    if (!gives) continue;
    EXPECT_EQ(event.kind, c.kind) << what;
    // A break is told by its kind alone; its code and extended flag are not compared.
    if (c.kind == EventKind::kKey) {
      EXPECT_EQ(event.code, c.code) << what;
      EXPECT_EQ(event.extended, c.extended) << what;
    }
  }
}

// Runs each key twice, bare and with Shift, to pin down both the scan code and whether Shift
// changes it.
TEST(KeymapTest, EachFunctionAndCursorKeyAloneGivesItsScanCode) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"F1", 59},        {"F2", 60},         {"F3", 61},   {"F4", 62},        {"F5", 63},
      {"F6", 64},        {"F7", 65},         {"F8", 66},   {"F9", 67},        {"F10", 68},
      {"F11", 133},      {"F12", 134},       {"Home", 71}, {"ArrowUp", 72},   {"PageUp", 73},
      {"ArrowLeft", 75}, {"ArrowRight", 77}, {"End", 79},  {"ArrowDown", 80}, {"PageDown", 81},
      {"Insert", 82},    {"Delete", 83},
  };
  for (const auto& c : cases) {
    HostEvent event;
    ASSERT_TRUE(KeyDownEvent(KeyFromCodeName(c.name), {}, event)) << c.name;
    EXPECT_TRUE(event.extended) << c.name;
    EXPECT_EQ(event.code, c.code) << c.name;
    // The cursor block gives the same code with Shift; a function key another.
    ASSERT_TRUE(KeyDownEvent(KeyFromCodeName(c.name), {true, false, false, false}, event));
    // The initial F picks out the function keys, as no cursor key's name here starts with it: Home
    // stays 71 with Shift, while F6 goes from 64 to 89.
    EXPECT_EQ(event.code == c.code, c.name[0] != 'F') << c.name << " with Shift";
  }
}

// Three of the six pieces of input survive, in their order; the euro sign, the tab and the lone
// lead byte at the end give no key and no substitute.
TEST(KeymapTest, TextBecomesCodePage866Keys) {
  std::vector<HostEvent> keys;
  // Cyrillic, a character without a cp866 form, a control, broken UTF-8.
  TextKeys("н1/\xE2\x82\xAC\t\xD0", keys);
  // Must hold before the elements are indexed.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].code, 173);  // н
  EXPECT_EQ(keys[1].code, '1');
  EXPECT_EQ(keys[2].code, '/');
  // Typed characters must not pass for scan codes: 72 is the letter H as text but the up arrow
  // when extended.
  for (const HostEvent& key : keys) EXPECT_FALSE(key.extended);
}

}  // namespace
}  // namespace kalvendo::testing
