// What web_host.cpp and the page's script (web/*.js) exchange, stated once:
// the bits of a key record's modifiers, the record's fields and their room,
// the code of a paste's record, and how a date travels as one number. The
// script reads these from kalvendo-contract.js, which page_contract_gen.cpp
// writes from this header at build time, with the page's rows of the table
// of host keys (hosts/common/host_actions.hpp).
#pragma once

#include "pc/host.hpp"

namespace kalvendo::hosts {

// A key record's mods: the modifiers held, as bits. The page reports AltGr
// as neither Ctrl nor Alt, as it types characters.
inline constexpr int kPageShift = 1;
inline constexpr int kPageCtrl = 2;
inline constexpr int kPageAlt = 4;
inline constexpr int kPageNumLock = 8;

// A key record is {code, key, mods}: the KeyboardEvent's code (the key's
// position, empty from a virtual keyboard), its key (the character or the
// key's name) and the mods above. A paste is a record of this code with the
// pasted text as its key.
inline constexpr char kPagePasteCode[] = "Paste";
// Room for a record's code and key, with their terminating zero; a paste's
// text is longer than a key name, room for more than a line input's worth.
inline constexpr int kPageCodeRoom = 64;
inline constexpr int kPageKeyRoom = 4096;

// A date as year * 10000 + month * 100 + day (today, the test date).
inline constexpr int kPageYearFactor = 10000;
inline constexpr int kPageMonthFactor = 100;

constexpr pc::HostDate UnpackPageDate(int packed) {
  return {packed / kPageYearFactor, packed % kPageYearFactor / kPageMonthFactor,
          packed % kPageMonthFactor};
}

}  // namespace kalvendo::hosts
