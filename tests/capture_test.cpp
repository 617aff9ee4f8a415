// Keeping the screen: where screenshots go and that they never replace a
// file, the console text a copy gives, and the keys a paste types.
#include "hosts/common/capture.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/common/console_text.hpp"
#include "support/fixture.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;
namespace fs = std::filesystem;

// A scratch home with HOME pointed at it and XDG_CONFIG_HOME unset; the
// process's own environment comes back afterwards.
class ScratchHome : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "TZ"}) {
      const char* value = std::getenv(name);
      saved.push_back({name, value != nullptr, value != nullptr ? value : ""});
    }
    char name[] = "/tmp/kalvendo_capture_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    home = name;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    fs::remove_all(home);
    for (const Saved& variable : saved) {
      if (variable.set) {
        setenv(variable.name, variable.value.c_str(), 1);
      } else {
        unsetenv(variable.name);
      }
    }
    tzset();
  }
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved;
  void UserDirs(const std::string& line) {
    fs::create_directories(home + "/.config");
    std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                    << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                    << line << "\n";
  }
  std::string home;
};

TEST_F(ScratchHome, PicturesGoToTheXdgDirectoryElsePicturesElseHome) {
  EXPECT_EQ(PicturesDirectory(), home);
  fs::create_directory(home + "/Pictures");
  EXPECT_EQ(PicturesDirectory(), home + "/Pictures");
  UserDirs("XDG_PICTURES_DIR=\"$HOME/Bilder\"");
  EXPECT_EQ(PicturesDirectory(), home + "/Pictures");  // named, but not there
  fs::create_directory(home + "/Bilder");
  EXPECT_EQ(PicturesDirectory(), home + "/Bilder");
  UserDirs("XDG_PICTURES_DIR=\"" + home + "/Absolute\"");
  fs::create_directory(home + "/Absolute");
  EXPECT_EQ(PicturesDirectory(), home + "/Absolute");

  // XDG_CONFIG_HOME moves the file.
  fs::create_directories(home + "/elsewhere");
  setenv("XDG_CONFIG_HOME", (home + "/elsewhere").c_str(), 1);
  EXPECT_EQ(PicturesDirectory(), home + "/Pictures");
}

// Values as xdg-user-dirs-update writes them, quotes and backslashes
// escaped, and paths with a slash at the end, which must not give "//".
TEST_F(ScratchHome, PicturesDirectoryUnescapesAndEndsWithoutSlash) {
  struct Case {
    const char* line;      // in user-dirs.dirs
    const char* made;      // the directory made under home
    const char* expected;  // under home
  };
  const Case cases[] = {
      {R"(XDG_PICTURES_DIR="$HOME/My \"Shots\"")", "/My \"Shots\"", "/My \"Shots\""},
      {R"(XDG_PICTURES_DIR="$HOME/Back\\slash")", "/Back\\slash", "/Back\\slash"},
      {R"(XDG_PICTURES_DIR="$HOME/Bilder/")", "/Bilder", "/Bilder"},
  };
  for (const Case& c : cases) {
    UserDirs(c.line);
    fs::create_directory(home + c.made);
    EXPECT_EQ(PicturesDirectory(), home + c.expected) << c.line;
  }
  fs::remove(home + "/.config/user-dirs.dirs");
  setenv("HOME", (home + "/").c_str(), 1);
  EXPECT_EQ(PicturesDirectory(), home);
  std::string path, why;
  ASSERT_TRUE(SaveScreenshot(Surface(), home + "/", 0, path, why)) << why;
  EXPECT_EQ(path.find("//"), std::string::npos) << path;
}

TEST_F(ScratchHome, ScreenshotsAreNamedByTheTimeAndNeverReplaceAFile) {
  setenv("TZ", "UTC", 1);
  tzset();
  Surface picture;
  picture.FillRect(0, 0, 9, 4, 12);     // a red bar at the top left
  const std::time_t when = 1797933605;  // 2026-12-22 10:00:05 UTC
  std::string first, second, why;
  ASSERT_TRUE(SaveScreenshot(picture, home, when, first, why)) << why;
  EXPECT_EQ(first, home + "/kalvendo-20261222-100005.png");
  Surface other;
  ASSERT_TRUE(SaveScreenshot(other, home, when, second, why)) << why;
  EXPECT_EQ(second, home + "/kalvendo-20261222-100005-2.png");

  Surface back(1, 1);
  ASSERT_TRUE(ReadPng(first, back, why)) << why;
  EXPECT_TRUE(back == picture);  // the first is still the first picture
  ASSERT_TRUE(ReadPng(second, back, why)) << why;
  EXPECT_TRUE(back == other);
}

TEST_F(ScratchHome, AFailedScreenshotSaysWhyAndLeavesNothing) {
  const std::string locked = home + "/locked";
  fs::create_directory(locked);
  chmod(locked.c_str(), 0500);
  std::string path, why;
  if (access(locked.c_str(), W_OK) == 0) {
    // Root writes anywhere: a directory that is not there fails for everyone.
    EXPECT_FALSE(SaveScreenshot(Surface(), home + "/missing", 0, path, why));
  } else {
    EXPECT_FALSE(SaveScreenshot(Surface(), locked, 0, path, why));
    EXPECT_TRUE(fs::is_empty(locked));
  }
  EXPECT_FALSE(why.empty());
}

// A write cut short in a directory that can be written, as a full disk
// cuts it: a file size limit holds for root too. The limit and the signal
// it sends come back afterwards.
TEST_F(ScratchHome, AScreenshotCutShortLeavesNothing) {
  rlimit saved_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  rlimit small = saved_limit;
  small.rlim_cur = 100;  // less than a PNG's header and palette
  const sighandler_t saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string path, why;
  const bool saved = SaveScreenshot(Surface(), home, 0, path, why);
  setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  EXPECT_FALSE(saved);
  EXPECT_TRUE(fs::is_empty(home)) << fs::directory_iterator(home)->path();
  EXPECT_NE(why.find(path), std::string::npos) << why;
}

class ConsoleTextTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    StartGraphics();
  }
};

TEST_F(ConsoleTextTest, RowsAsUtf8WithoutTrailingBlanksOrEmptyRows) {
  EXPECT_EQ(ConsoleText(ConsoleCells()), "");
  GotoXY(3, 2);
  Write(Cp866("Год рождения:   "));
  GotoXY(1, 4);
  Write("1975");
  GotoXY(1, 25);
  Write("   ");  // blanks in the last row still make an empty row
  EXPECT_EQ(ConsoleText(ConsoleCells()), "\n  Год рождения:\n\n1975");
}

TEST(PastedKeysTest, FirstLineAsTypedKeysInCodePage866) {
  const auto codes = [](const std::vector<HostEvent>& keys) {
    std::string text;
    for (const HostEvent& key : keys) text += static_cast<char>(key.code);
    return text;
  };
  EXPECT_EQ(codes(PastedKeys("1975\nsecond line", 126)), "1975");
  EXPECT_EQ(codes(PastedKeys("17/11\r\n", 126)), "17/11");
  EXPECT_EQ(codes(PastedKeys("Да€ok", 126)), Cp866("Даok"));  // no € in code page 866
  EXPECT_EQ(codes(PastedKeys(std::string(500, '7'), 126)), std::string(126, '7'));
  EXPECT_EQ(codes(PastedKeys("", 126)), "");
}

}  // namespace
}  // namespace kalvendo::testing
