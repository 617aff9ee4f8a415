// Console strings, code page 866 and the one UTF-8 decoder.
#include <gtest/gtest.h>

#include <string>

#include "text/cp866.hpp"
#include "text/strings.hpp"
#include "text/utf16.hpp"
#include "text/utf8.hpp"

namespace kalvendo {
namespace {

TEST(TextTest, NumberTextAndRepeatChar) {
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(NumberText(65535), "65535");
  EXPECT_EQ(RepeatChar('x', 0), "");
  EXPECT_EQ(RepeatChar(' ', 3), "   ");
  EXPECT_EQ(RepeatChar('-', 255).size(), 255u);
}

TEST(TextTest, Cp866RoundTripsRussianText) {
  const std::string cp = Cp866("нНтТ Ёё");
  EXPECT_EQ(cp, std::string("\xAD\x8D\xE2\x92 \xF0\xF1"));
  EXPECT_EQ(Cp866ToUtf8(cp), "нНтТ Ёё");
  EXPECT_EQ(Cp866("€"), "?");
  for (int code = 0x80; code < 0x100; ++code) {
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(static_cast<uint8_t>(code))), code);
  }
}

// One rule for malformed input, wherever it is decoded: each byte that does
// not begin a well-formed character is one U+FFFD, and decoding goes on at
// the next byte.
TEST(TextTest, MalformedBytesDecodeOneByOneAsReplacement) {
  constexpr char32_t R = kReplacement;
  struct Case {
    const char* utf8;
    std::u32string expected;
  } cases[] = {
      {"a\xD0\xBD"
       "b",
       {U'a', U'н', U'b'}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80", {R}},  // a stray continuation byte
      {"\xD0", {R}},  // cut off
      {"\xD0"
       "a",
       {R, U'a'}},  // lead byte without its continuation
      {"\xE2\x82"
       "a",
       {R, R, U'a'}},                      // the continuation byte stands alone then
      {"\xC0\x80", {R, R}},                // an overlong NUL
      {"\xE0\x80\xAF", {R, R, R}},         // an overlong '/'
      {"\xED\xA0\x80", {R, R, R}},         // a surrogate
      {"\xF4\x90\x80\x80", {R, R, R, R}},  // above U+10FFFF
      {"\xFF\xFE", {R, R}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.utf8), c.expected) << c.utf8;
  // And each caller turns U+FFFD into its own kind of nothing.
  EXPECT_EQ(Utf8ToCp866("\xC0\x80x\xD0"), "??x?");
}

TEST(TextTest, CutOffCountsOnlyPrefixesThatCanStillComplete) {
  struct Case {
    const char* utf8;
    size_t held;
  } cases[] = {
      {"", 0},         {"ab", 0},       {"a\xD0", 1}, {"\xE2\x82", 2}, {"\xF0\x9F\x98", 3},
      {"\xD0\xBD", 0}, {"\xE0\x80", 0},  // an overlong start never completes
      {"\x80", 0},     {"\xFF", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8CutOff(c.utf8), c.held) << c.utf8;
}

// Windows' text: Cyrillic and a character beyond U+FFFF (two units) both
// ways; a lone surrogate and broken UTF-8 each become one U+FFFD; typed
// units joined into characters, a half without its partner dropped.
TEST(TextTest, Utf16BothWaysAndTypedHalvesJoined) {
  const std::string text = "\xD0\xBD\xD0\xB5\xD1\x82 \xF0\x9F\x98\x80!";  // "нет 😀!"
  const std::u16string wide = u"\u043D\u0435\u0442 \xD83D\xDE00!";
  EXPECT_EQ(Utf8ToUtf16(text), wide);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  EXPECT_EQ(Utf16ToUtf8(u"a\xD83D"
                        u"b\xDE00"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("a\xD0"), u"a\xFFFD");

  Utf16Joiner joiner;
  std::string typed;
  for (const char16_t unit : std::u16string(u"\u043D\xD83D\xDE00\xDE00\xD83Dx")) {
    typed += joiner.Take(unit);
  }
  EXPECT_EQ(typed, "\xD0\xBD\xF0\x9F\x98\x80x");
}

}  // namespace
}  // namespace kalvendo
