// Whole runs of the program on the scripted host: passes as a person types
// them, compared with reviewed golden screens, and how runs end.
#include <regex>

#include "app/kalvendo.hpp"
#include "support/fixture.hpp"
#include "support/golden.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

// The host's keys running out ends a run with kRanOutStatus, so a run that
// exits 0 was ended by its own Esc or a closed window.
class ProgramTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    host.SetToday({2026, 12, 22});
  }

  // Ends the current pass after its prompt has blinked for a while.
  void EndPass(uint8_t key) { host.Pause(1000).Key(key); }
};

TEST_F(ProgramTest, PassWithTodaysDate) {
  host.Type("1975\r").Type("17/11\r").Key('y');
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_FALSE(host.DisplayOpen());
  EXPECT_EQ(Row(1), kBanner);
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "Введите год своего рождения: 1975");
  EXPECT_EQ(Row(4), "Введите дату своего рождения [день/месяц]: 17/11");
  EXPECT_EQ(Row(5), "18663 дней со дня рождения");  // 17/11/1975 .. 22/12/2026
  EXPECT_EQ(Row(6), "Ваше состояние на 22/12/2026:");
  EXPECT_EQ(Row(7), "- физический подъем");      // 18663 mod 23 = 10
  EXPECT_EQ(Row(8), "- эмоциональный спад");     // mod 28 = 15
  EXPECT_EQ(Row(9), "- интеллектуальный спад");  // mod 33 = 18
  EXPECT_EQ(Row(10), "");
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_today"));
}

TEST_F(ProgramTest, PassWithATypedDate) {
  host.Type("1975\r").Type("17/11\r").Key('n').Type("1/1\r").Type("2000\r");
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_EQ(Row(5), "Дата [день/месяц]: 1/1");
  EXPECT_EQ(Row(6), "Год: 2000");
  EXPECT_EQ(Row(7), "8811 дней со дня рождения");  // 17/11/1975 .. 1/1/2000
  EXPECT_EQ(Row(8), "Ваше состояние на 1/1/2000:");
  EXPECT_EQ(Row(12), "");
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_typed"));
}

TEST_F(ProgramTest, PassWithTheBirthTwentyDaysBeforeTheTarget) {
  host.Type("2026\r").Type("2/12\r").Key(13);  // Enter takes today, 22/12/2026
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_EQ(Row(5), "20 дней со дня рождения");
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_window_at_birth"));
}

TEST_F(ProgramTest, EnglishPassesSpeakEnglishWhereTheyAskAndReport) {
  const struct {
    const char* keys;
    std::vector<std::pair<int, std::string>> rows;
  } cases[] = {
      {"1975\r17/11\rn1/1\r2000\r",
       {{1, kBanner},
        {3, "Enter your year of birth: 1975"},
        {4, "Enter your birthday [day/month]: 17/11"},
        {5, "Date [day/month]: 1/1"},
        {6, "Year: 2000"},
        {7, "8811 days since birth"},
        {8, "Your biorhythms on 1/1/2000:"},
        {9, "- physical high"},         // 8811 mod 23 = 2
        {10, "- emotional low"},        // mod 28 = 19
        {11, "- intellectual high"}}},  // mod 33 = 0
      {"1975\r17/11\r",
       {{5, "Calculate for today's date [y/n]?"}}},  // still waiting for the answer
      // н answers yes as in Russian: 18663 days to 22/12/2026.
      {"1975\r17/11\rн",
       {{7, "- physical high"}, {8, "- emotional low"}, {9, "- intellectual low"}}},
      {"1975\r17/11\rт29/2\r2001\r", {{7, "The date 29/2/2001 does not exist"}}},
      {"2000\r5/5\rn4/5\r2000\r", {{7, "The date 4/5/2000 is before the date of birth"}}},
      {"1800\r1/1\rn1/1\r2000\r",
       {{7, "The date 1/1/2000 is more than 65535 days after the date of birth"}}},
      // Born on 29 February of a common year: counted from, as if the next
      // day were 2 March, as --report counts it.
      {"1999\r29/2\rn2/3\r1999\r", {{7, "1 day since birth"}}},
      {"1999\r29/2\rn1/3\r1999\r",
       {{7, "The date 1/3/1999 is not counted: the day after 29/2/1999 is 2 March"}}},
  };
  // Each run ends where its keys run out, the screen as they left it.
  for (const auto& c : cases) {
    VirtualHost run_host;
    run_host.TypeUtf8(c.keys);
    EXPECT_EQ(kalvendo::Run(run_host, Language::kEnglish), 0) << c.keys;
    for (const auto& [row, text] : c.rows) EXPECT_EQ(Row(row), text) << c.keys << " row " << row;
  }
  host.Type("1975\r").Type("17/11\r").Key('n').Type("1/1\r").Type("2000\r");
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host, Language::kEnglish), 0);
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_typed_en"));
}

TEST_F(ProgramTest, RejectedAnswersAreAskedAgainAndEndAsACleanPass) {
  host.Type("\r").Type("19x5\r").Type("1975\r");  // an empty line, then a typo
  host.Type("30/2\r").Type("1/1/2000\r").Type("17/11\r");
  host.Key(' ').Extended(72).Key('y');
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_EQ(Row(3), "Введите год своего рождения:");
  EXPECT_EQ(Row(4), "1975");  // the empty line pushed the answer down a row
  EXPECT_EQ(Row(5), "Введите дату своего рождения [день/месяц]: 17/11");
  EXPECT_EQ(Row(6), "18663 дней со дня рождения");
}

TEST_F(ProgramTest, AnyKeyButEscStartsACleanPass) {
  host.Type("1975\r").Type("17/11\r").Key('n').Type("29/2\r").Type("2001\r");
  EndPass(13);
  host.Type("1960\r").Type("1/1\r").Key('n').Type("1/1\r").Type("2000\r");
  EndPass(0);
  host.Extended(59);  // a function key: 0 ends the pass, its scan code is dropped
  host.Type("1975\r").Type("17/11\r").Key('y');
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_today", true));
}

TEST_F(ProgramTest, UncountableTargetShowsWhyAndNoChart) {
  host.Type("1975\r").Type("17/11\r").Key('n').Type("29/2\r").Type("2001\r");
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_EQ(Row(7), "Даты 29/2/2001 не существует");
  const Surface uncounted = host.LastPresented();
  int lit = 0;
  for (int y = 112; y < 460; ++y)
    for (int x = 0; x < 640; ++x) lit += uncounted.At(x, y) != 0;
  EXPECT_EQ(lit, 0);

  // The end-of-pass prompt looks as it does after a chart: same place, same font.
  VirtualHost charted;
  charted.SetQuitStatus(kRanOutStatus);
  charted.Type("1975\r").Type("17/11\r").Key('n').Type("1/1\r").Type("2000\r").Pause(1000).Key(27);
  ASSERT_EQ(kalvendo::Run(charted), 0);
  int prompt_pixels = 0;
  for (int y = 440; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool lit_here = uncounted.At(x, y) != 0;
      prompt_pixels += lit_here;
      ASSERT_EQ(lit_here, charted.LastPresented().At(x, y) != 0) << "at " << x << "," << y;
    }
  }
  EXPECT_GT(prompt_pixels, 100);
}

TEST_F(ProgramTest, ClosingTheWindowEndsAtOnceAtEveryPrompt) {
  const struct {
    const char* where;
    std::function<void(VirtualHost&)> keys;
  } cases[] = {
      {"year", [](VirtualHost& h) { h.Type("19"); }},
      {"day/month", [](VirtualHost& h) { h.Type("1975\r1/"); }},
      {"yes/no", [](VirtualHost& h) { h.Type("1975\r1/1\r"); }},
      {"target year", [](VirtualHost& h) { h.Type("1975\r1/1\rn2/2\r"); }},
      {"blinking prompt", [](VirtualHost& h) { h.Type("1975\r1/1\ry").Pause(700); }},
  };
  for (const auto& c : cases) {
    VirtualHost run_host;
    run_host.SetQuitStatus(kRanOutStatus);
    c.keys(run_host);
    run_host.Quit(0).Type("more keys that must not be read");
    EXPECT_EQ(kalvendo::Run(run_host), 0) << c.where;
    EXPECT_FALSE(run_host.DisplayOpen()) << c.where;
    EXPECT_FALSE(run_host.ScriptDone()) << c.where;
    EXPECT_EQ(run_host.TerminalOutput(), "") << c.where;
  }
}

TEST_F(ProgramTest, CtrlBreakEndsWithStatus255) {
  host.Type("19").CtrlBreak().Pause(100).Type("75\r");
  EXPECT_EQ(kalvendo::Run(host), 255);
  EXPECT_EQ(Row(3), "Введите год своего рождения: 19^C");
  EXPECT_FALSE(host.DisplayOpen());
}

TEST_F(ProgramTest, NoDisplayAsksInTextModeAndEndOfInputIsReported) {
  host.RefuseDisplay(-1);
  host.TerminalLine("/usr/lib/nothing");
  EXPECT_EQ(kalvendo::Run(host), 100);
  const std::string question =
      "Graphics error:Graphics hardware not detected\n"
      "no display (refused by the test)\n"
      "Enter the correct path to the BGI-driver: ";
  const std::string output = host.TerminalOutput();
  ASSERT_EQ(output.substr(0, 2 * question.size()), question + question);
  EXPECT_TRUE(std::regex_match(output.substr(2 * question.size()),
                               std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << output;
}

TEST_F(ProgramTest, DisplayThatAppearsLaterStartsThePasses) {
  host.RefuseDisplay(1);
  host.TerminalLine("");
  host.Type("1975\r").Type("17/11\r").Key('y');
  EndPass(27);
  EXPECT_EQ(kalvendo::Run(host), 0);
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_today"));
}

}  // namespace
}  // namespace kalvendo::testing
