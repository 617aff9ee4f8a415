// Long runs and the dates at the edges, through whole passes: ten thousand
// passes of random answers in one run, each report checked as it is shown,
// and a table of the extreme dates a person can type.
#include <sstream>
#include <vector>

#include "app/kalvendo.hpp"
#include "support/fixture.hpp"
#include "support/long_run_script.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

constexpr TypedDate kToday{22, 12, 2026};

// Calls the watcher with the index of each scripted event just before the
// program gets it, when the screen still shows what the program drew so far.
class WatchedHost : public VirtualHost {
 public:
  std::function<void(size_t)> watcher;

  bool WaitEvent(int64_t deadline_ms, HostEvent& event) override {
    if (!VirtualHost::WaitEvent(deadline_ms, event)) return false;
    if (watcher) watcher(delivered_);
    ++delivered_;
    return true;
  }

 private:
  size_t delivered_ = 0;
};

// The first row at or after `from` where the lines appear one under the
// other, or 0.
int FindRows(const std::vector<std::string>& lines, int from = 1) {
  for (int row = from; row + static_cast<int>(lines.size()) - 1 <= kConsoleRows; ++row) {
    bool all = true;
    for (size_t i = 0; i < lines.size() && all; ++i)
      all = RowText(row + static_cast<int>(i)) == lines[i];
    if (all) return row;
  }
  return 0;
}

std::string Grid() {
  std::string text;
  for (int row = 1; row <= kConsoleRows; ++row) text += "  |" + Row(row) + "\n";
  return text;
}

class LongRunTest : public FreshProgram {};

TEST_F(LongRunTest, TenThousandPassesInOneRunEachShowTheirReport) {
  WatchedHost host;
  host.SetToday({kToday.year, kToday.month, kToday.day});
  host.SetQuitStatus(kRanOutStatus);
  LongRunScript script(host, 20261222, kToday);
  const std::vector<ScriptedPass> passes = script.Passes(10000);

  size_t next = 0;
  int checked = 0;
  std::vector<std::string> failures;
  host.watcher = [&](size_t event) {
    if (next == passes.size() || event != passes[next].end_key_event) return;
    const ScriptedPass& pass = passes[next];
    // The end-of-pass key is only read at the prompt, so the report is up.
    if (FindRows(pass.report) == 0 && failures.size() < 3) {
      std::ostringstream why;
      why << "pass " << next + 1 << ", born " << DateText(pass.birth) << ", target "
          << DateText(pass.target) << ": expected\n";
      for (const std::string& line : pass.report) why << "  |" << Cp866ToUtf8(line) << "\n";
      why << "on the screen\n" << Grid();
      failures.push_back(why.str());
    }
    ++checked;
    ++next;
  };

  EXPECT_EQ(kalvendo::Run(host), 0);  // Esc at the last prompt, not the script running out
  EXPECT_TRUE(host.ScriptDone());
  EXPECT_FALSE(host.DisplayOpen());
  EXPECT_EQ(host.TerminalOutput(), "");
  EXPECT_EQ(checked, 10000);
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

TEST_F(LongRunTest, DatesAtTheEdges) {
  const struct {
    const char* birth_year;
    const char* birth_day_month;
    const char* day_month;
    const char* year;
    std::vector<std::string> report;  // UTF-8, from row 7 on
  } cases[] = {
      {"0",
       "1/1",
       "31/12",
       "65535",
       {"Дата 31/12/65535 позже даты рождения более чем на 65535 дней"}},
      // The 16-bit year steps from 65535 on to 0.
      {"65535",
       "31/12",
       "1/1",
       "0",
       {"1 дней со дня рождения", "Ваше состояние на 1/1/0:", "- физический подъем",
        "- эмоциональный подъем", "- интеллектуальный подъем"}},
      {"$FFFF",
       "1/6",
       "1/6",
       "-65536",
       {"366 дней со дня рождения", "Ваше состояние на 1/6/0:", "- физический спад",
        "- эмоциональный подъем", "- интеллектуальный подъем"}},
      {"65535",
       "31/12",
       "31/12",
       "65535",
       {"0 дней со дня рождения", "Ваше состояние на 31/12/65535:", "- физический подъем",
        "- эмоциональный подъем", "- интеллектуальный подъем"}},
      {"65535", "31/12", "30/12", "65535", {"Дата 30/12/65535 раньше даты рождения"}},
      {"1975", "17/11", "16/11", "1975", {"Дата 16/11/1975 раньше даты рождения"}},
      // The largest count: 65535 days from 1/1/0 is 5/6/179; a day more is too far.
      {"0",
       "1/1",
       "5/6",
       "179",
       {"65535 дней со дня рождения", "Ваше состояние на 5/6/179:", "- физический подъем",
        "- эмоциональный спад", "- интеллектуальный спад"}},
      {"0", "1/1", "6/6", "179", {"Дата 6/6/179 позже даты рождения более чем на 65535 дней"}},
      // 29 February of a common year is followed by 2 March; 1 March is never met.
      {"2001",
       "29/2",
       "2/3",
       "2001",
       {"1 дней со дня рождения", "Ваше состояние на 2/3/2001:", "- физический подъем",
        "- эмоциональный подъем", "- интеллектуальный подъем"}},
      {"2001", "29/2", "1/3", "2001", {"Дата 1/3/2001 не считается: за 29/2/2001 следует 2 марта"}},
      {"2001",
       "29/2",
       "29/2",
       "2001",
       {"0 дней со дня рождения", "Ваше состояние на 29/2/2001:", "- физический подъем",
        "- эмоциональный подъем", "- интеллектуальный подъем"}},
      {"2000", "1/1", "29/2", "2003", {"Даты 29/2/2003 не существует"}},
      // Every fourth year is a leap year, 1900 too.
      {"1900",
       "29/2",
       "1/3",
       "1900",
       {"1 дней со дня рождения", "Ваше состояние на 1/3/1900:", "- физический подъем",
        "- эмоциональный подъем", "- интеллектуальный подъем"}},
  };
  for (const auto& c : cases) {
    const std::string where =
        std::string(c.birth_day_month) + "/" + c.birth_year + " to " + c.day_month + "/" + c.year;
    VirtualHost host;
    host.SetToday({kToday.year, kToday.month, kToday.day});
    host.SetQuitStatus(kRanOutStatus);
    host.Type(std::string(c.birth_year) + "\r")
        .Type(std::string(c.birth_day_month) + "\r")
        .Key('n');
    host.Type(std::string(c.day_month) + "\r").Type(std::string(c.year) + "\r").Pause(1000).Key(27);
    ASSERT_EQ(kalvendo::Run(host), 0) << where;
    EXPECT_TRUE(host.ScriptDone()) << where;

    EXPECT_EQ(Row(3), std::string("Введите год своего рождения: ") + c.birth_year) << where;
    EXPECT_EQ(Row(4),
              std::string("Введите дату своего рождения [день/месяц]: ") + c.birth_day_month)
        << where;
    EXPECT_EQ(Row(5), std::string("Дата [день/месяц]: ") + c.day_month) << where;
    EXPECT_EQ(Row(6), std::string("Год: ") + c.year) << where;
    const int rows = static_cast<int>(c.report.size());
    for (int i = 0; i < rows; ++i) EXPECT_EQ(Row(7 + i), c.report[i]) << where;
    EXPECT_EQ(RowText(7 + rows), "") << where;

    // A count draws the three curves about the axis; a message draws nothing
    // below itself but the prompt.
    const Surface& shown = host.LastPresented();
    if (rows > 1) {
      for (const uint8_t colour : {12, 10, 9}) {
        EXPECT_GT(CountColour(shown, 0, 170, 639, 310, colour), 20)
            << where << ", colour " << int(colour);
      }
      EXPECT_GT(CountColour(shown, 0, 239, 639, 239, 15), 500) << where;
    } else {
      EXPECT_EQ(CountColour(shown, 0, 112, 639, 459, 0), 640 * 348) << where;
    }
  }
}

}  // namespace
}  // namespace kalvendo::testing
