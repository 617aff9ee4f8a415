// Whole runs of the program on the scripted host: passes as a person types
// them, compared with reviewed golden screens, and how runs end.
#include "kalvendo.hpp"

#include <regex>

#include "golden.hpp"
#include "test_support.hpp"

namespace kalvendo::testing {
namespace {

using namespace platform;

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenSize(kScreenWidth, kScreenHeight);
    host.SetToday({2026, 12, 22});
  }
  void TearDown() override { SetHost(nullptr); }

  // Ends the current pass after its prompt has blinked for a while.
  void EndPass(uint8_t key) { host.Pause(1000).Key(key); }

  static std::string Row(int y) { return Cp866ToUtf8(RowText(y)); }

  VirtualHost host;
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
  EXPECT_EQ(Row(7), "- физический подъем");       // 18663 mod 23 = 10
  EXPECT_EQ(Row(8), "- эмоциональный спад");      // mod 28 = 15
  EXPECT_EQ(Row(9), "- интеллектуальный спад");   // mod 33 = 18
  EXPECT_EQ(Row(10), "");
  EXPECT_TRUE(MatchesGolden(host.LastPresented(), "pass_today"));
}

}  // namespace
}  // namespace kalvendo::testing
