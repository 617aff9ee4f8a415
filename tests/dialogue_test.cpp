// The yes/no question, the integer rules, and the day/month and year fields.
#include "app/dialogue.hpp"

#include <functional>

#include "support/fixture.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

class DialogueTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    StartGraphics();
  }
};

TEST_F(DialogueTest, YesNoAnswerKeys) {
  const struct {
    uint8_t key;
    bool yes;
  } cases[] = {{13, true},  {'Y', true},  {'y', true},  {141, true},  {173, true},  // Enter, Н, н
               {27, false}, {'N', false}, {'n', false}, {146, false}, {226, false}};  // Esc, Т, т
  for (const auto& c : cases) {
    host.Key(c.key);
    EXPECT_EQ(AskYesNo("Sure [y/n] ?"), c.yes) << int(c.key);
  }
}

TEST_F(DialogueTest, OtherKeysAreDroppedAndAnExtendedScanCodeCounts) {
  host.Type(" 5x\t").Extended(72).Extended(59).Key('n');  // nothing of this answers
  GotoXY(3, 5);
  EXPECT_FALSE(AskYesNo("Sure [y/n] ?"));
  EXPECT_TRUE(host.ScriptDone());
  host.Extended(89);  // Shift-F6: 0 is dropped, the scan code 89 is 'Y'
  EXPECT_TRUE(AskYesNo("Sure [y/n] ?"));
}

TEST_F(DialogueTest, QuestionIsWipedAndCursorReturns) {
  GotoXY(1, 5);
  Write("ab");
  host.Key('y');
  EXPECT_TRUE(AskYesNo(Cp866("Делать расчет на текущую дату [y/n] ?")));
  // Shown while it waited for the key, gone after it.
  EXPECT_GT(CountColour(host.LastPresented(), 16, 64, 639, 79, 7), 0);
  EXPECT_EQ(CountColour(16, 64, 639, 79, 7), 0);
  EXPECT_EQ(Row(5), "ab");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 5);
}

TEST_F(DialogueTest, QuestionOnTheBottomRowScrollsAndReturnsToTheBlankRow) {
  GotoXY(1, 24);
  Write("above");
  GotoXY(1, 25);
  host.Key('n');
  EXPECT_FALSE(AskYesNo("Sure [y/n] ?"));
  EXPECT_EQ(Row(23), "above");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST(ParseIntegerTest, Rules) {
  const struct {
    const char* text;
    int32_t value;
    int error_position;
  } cases[] = {
      {"17", 17, 0},
      {"  7", 7, 0},
      {"+5", 5, 0},
      {"-0", 0, 0},
      {"-12", -12, 0},
      {"$1F", 31, 0},
      {"$ff", 255, 0},
      {"-$10", -16, 0},
      {"$FFFFFFFF", -1, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483647 - 1, 0},
      {"2147483648", 0, 10},
      {"$100000000", 0, 10},
      {"4 ", 0, 2},
      {"1/2", 0, 2},
      {"19x5", 0, 3},
      {"", 0, 1},
      {"   ", 0, 4},
      {"-", 0, 2},
      {"$", 0, 2},
      {"\t5", 0, 1},
      {"5.0", 0, 2},
      {"$G", 0, 2},
  };
  for (const auto& c : cases) {
    const ParsedInteger parsed = ParseInteger(c.text);
    EXPECT_EQ(parsed.error_position, c.error_position) << '"' << c.text << '"';
    if (c.error_position == 0) {
      EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST_F(DialogueTest, DayMonthEntryAcceptsOnlyValidPairs) {
  const struct {
    const char* typed;
    int day;  // 0: rejected
    int month;
  } cases[] = {
      {"31/12", 31, 12},
      {"29/2", 29, 2},
      {" 7/3", 7, 3},
      {"12/10/1999", 12, 10},
      {"257/1", 1, 1},
      {"+1/+1", 1, 1},
      {"$1F/1", 31, 1},
      {"1/$C", 1, 12},
      {"30/2", 0, 0},
      {"31/4", 0, 0},
      {"0/5", 0, 0},
      {"5/0", 0, 0},
      {"5/13", 0, 0},
      {"32/1", 0, 0},
      {"7/", 0, 0},
      {"/3", 0, 0},
      {"73", 0, 0},
      {"$1F/2", 0, 0},
      {"-0/5", 0, 0},
      {"3/4 ", 0, 0},
      {"1/1/2000", 0, 0},
      {"", 0, 0},
      {"a/b", 0, 0},
      {"1//2", 0, 0},
      // The Russian layout's separator, under the same rules.
      {"17.11", 17, 11},
      {"1.3", 1, 3},
      {"12.10.1999", 12, 10},
      {"3.4 ", 0, 0},
      {"31.4", 0, 0},
      {"1./2", 0, 0},
      {"1/.2", 0, 0},
      {"1.1.2000", 0, 0},
  };
  for (const auto& c : cases) {
    host.Type(c.typed).Type("\r");
    if (c.day == 0) host.Type("9/9\r");  // the field asks again; this answer ends it
    CalendarDate date{5, 5, 1975};
    ReadDayMonth(date);
    const int want_day = c.day == 0 ? 9 : c.day;
    const int want_month = c.day == 0 ? 9 : c.month;
    EXPECT_EQ(date.Day, want_day) << c.typed;
    EXPECT_EQ(date.Month, want_month) << c.typed;
    EXPECT_EQ(date.Year, 1975) << c.typed;
    EXPECT_TRUE(host.ScriptDone()) << c.typed;
  }
}

TEST_F(DialogueTest, RejectedDayMonthIsWipedAndAskedAtTheSamePlace) {
  GotoXY(1, 4);
  Write("Date: ");
  host.Type("30/2\r");
  host.Type("1/3\r");
  CalendarDate date;
  ReadDayMonth(date);
  EXPECT_EQ(Row(4), "Date: 1/3");  // the wrong answer is gone, the right one in its place
  EXPECT_EQ(Row(5), "");
  EXPECT_EQ(WhereY(), 5);
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(DialogueTest, LongRejectedLineIsWipedWhole) {
  GotoXY(1, 4);
  Write("Date: ");
  host.Type("the 17th of November\r").Type("2/2\r");
  CalendarDate date;
  ReadDayMonth(date);
  EXPECT_EQ(Row(4), "Date: 2/2");
  EXPECT_EQ(WhereY(), 5);
}

TEST_F(DialogueTest, RejectedAnswersOnTheBottomRowFollowTheScroll) {
  // Each wrong answer ends on the last row and scrolls the window up; the
  // next answer must stand beside its question all the same.
  const auto read_day_month = [] {
    CalendarDate date;
    ReadDayMonth(date);
  };
  const struct {
    const char* field;
    std::function<void()> read;
    std::string wrong;
    const char* right;
    int answer_row;  // where the right answer stands at the end
  } cases[] = {
      {"day/month", read_day_month, "30/2", "1/3", 24},
      {"year", [] { ReadYear(); }, "19x5", "1975", 24},
      // After "Q: " in columns 1-3, it fills the row to column 80 exactly:
      // the window scrolls for the full row and again for the line end.
      {"day/month, to column 80", read_day_month, std::string(77, '7'), "1/3", 23},
  };
  for (const auto& c : cases) {
    ClearTextWindow();
    GotoXY(1, 25);
    Write("Q: ");
    host.Type(c.wrong).Type("\r").Type(c.right).Type("\r");
    c.read();
    EXPECT_EQ(Row(c.answer_row), std::string("Q: ") + c.right) << c.field;
    EXPECT_EQ(Row(c.answer_row + 1), "") << c.field;
    EXPECT_EQ(WhereY(), c.answer_row + 1) << c.field;
  }
}

TEST_F(DialogueTest, YearSkipsBlanksAndEmptyLinesAndDiscardsTheRest) {
  GotoXY(7, 3);
  host.Type("\r\r   1975 and more\r");
  EXPECT_EQ(ReadYear(), 1975);
  EXPECT_EQ(Row(5), "   1975 and more");
  EXPECT_EQ(WhereY(), 6);
  host.Type("-1\r");
  EXPECT_EQ(ReadYear(), 65535);
  host.Type("$10000\r");
  EXPECT_EQ(ReadYear(), 0);
}

TEST_F(DialogueTest, MistypedYearIsWipedAndAskedAgain) {
  GotoXY(1, 3);
  Write("Year: ");
  host.Type("19x5\r").Type("1975\r");
  EXPECT_EQ(ReadYear(), 1975);
  EXPECT_EQ(Row(3), "Year: 1975");
  EXPECT_EQ(Row(4), "");
  EXPECT_EQ(WhereY(), 4);
}

}  // namespace
}  // namespace kalvendo::testing
