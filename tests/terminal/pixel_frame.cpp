// The real program on a terminal that shows pixels: a pseudo-terminal of
// our own (80x32 cells of 8x16 pixels) that answers the program's question
// as a sixel terminal (or a kitty one) would, a pass typed as bytes, and the
// images the program wrote decoded back into pixels, put together where the
// terminal would show them and compared with the golden screen. After the
// first full picture, the blinking prompt must cost only its own band. A
// sixel terminal that does not say its cell size in pixels ("unsized") gets
// text and symbols instead.
//
// With cells 19 pixels high (mlterm's), which 480 is no multiple of, the
// part of the last cell row under the picture must be painted black too (a
// terminal shows its own background there otherwise, white on mlterm).
//
// usage: pixel_frame KALVENDO GOLDEN.png ACTUAL.png sixel|kitty|unsized|sixel-19|kitty-19
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pty_reader.hpp"
#include "support/golden.hpp"

namespace {

using kalvendo::kPromptY;
using kalvendo::pc::Surface;

constexpr int kColumns = 80, kCellWidth = 8;

int Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

// The palette index of an RGB colour, or -1 when it is none of them.
int PaletteIndex(int r, int g, int b) {
  for (int i = 0; i < 16; ++i) {
    const auto& c = kalvendo::pc::kPalette[i];
    if (std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3) return i;
  }
  return -1;
}

// An image put into the frame with its top-left at (0, top); false on a
// colour outside the palette.
struct Painter {
  Surface& frame;
  int top;
  std::string& error;
  bool Put(int x, int y, int r, int g, int b) {
    const int index = PaletteIndex(r, g, b);
    if (index < 0) {
      error = "colour " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) +
              " is not in the palette";
      return false;
    }
    frame.Set(x, top + y, static_cast<uint8_t>(index));
    return true;
  }
};

// A sixel image (the body after "ESC P ... q", up to ESC \).
bool DecodeSixel(const std::string& body, Painter painter) {
  std::vector<std::array<int, 3>> colours(256, {0, 0, 0});
  int colour = 0, x = 0, band = 0;
  size_t i = 0;
  auto number = [&]() {
    int n = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') n = n * 10 + (body[i++] - '0');
    return n;
  };
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {  // raster attributes
      ++i;
      for (int k = 0; k < 4; ++k) {
        number();
        if (i < body.size() && body[i] == ';') ++i;
      }
    } else if (c == '#') {
      ++i;
      colour = number() & 255;
      if (i < body.size() && body[i] == ';') {
        int p[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4 && i < body.size() && body[i] == ';'; ++k) {
          ++i;
          p[k] = number();
        }
        if (p[0] != 2) {
          painter.error = "a colour that is not RGB";
          return false;
        }
        colours[colour] = {(p[1] * 255 + 50) / 100, (p[2] * 255 + 50) / 100,
                           (p[3] * 255 + 50) / 100};
      }
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int repeat = 1;
      if (c == '!') {
        ++i;
        repeat = number();
      }
      if (i >= body.size()) break;
      const int bits = body[i++] - '?';
      for (int n = 0; n < repeat; ++n, ++x) {
        for (int k = 0; k < 6; ++k) {
          if ((bits & (1 << k)) == 0) continue;
          const auto& rgb = colours[colour];
          if (!painter.Put(x, band * 6 + k, rgb[0], rgb[1], rgb[2])) return false;
        }
      }
    } else if (c == '$') {
      ++i;
      x = 0;
    } else if (c == '-') {
      ++i;
      x = 0;
      ++band;
    } else {
      ++i;
    }
  }
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A kitty image: its keys (f=32 or 24, s=width, v=height) and its data.
bool DecodeKitty(const std::string& keys, const std::string& base64, Painter painter) {
  auto key = [&](const char* name) {
    const size_t at = ("," + keys).find("," + std::string(name) + "=");
    return at == std::string::npos ? -1 : std::atoi(keys.c_str() + at + std::strlen(name) + 1);
  };
  const int format = key("f"), width = key("s"), height = key("v");
  if ((format != 32 && format != 24) || width <= 0 || height <= 0) {
    painter.error = "kitty image keys " + keys;
    return false;
  }
  std::vector<uint8_t> bytes;
  int bits = 0, value = 0;
  for (char c : base64) {
    const int v = Base64Value(c);
    if (v < 0) continue;
    value = (value << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<uint8_t>(value >> bits));
    }
  }
  const int step = format / 8;
  if (("," + keys + ",").find(",o=z,") != std::string::npos) {
    std::vector<uint8_t> unpacked(static_cast<size_t>(width) * height * step);
    uLongf unpacked_size = unpacked.size();
    if (uncompress(unpacked.data(), &unpacked_size, bytes.data(), bytes.size()) != Z_OK) {
      painter.error = "kitty image data does not inflate";
      return false;
    }
    bytes.swap(unpacked);
  }
  if (bytes.size() < static_cast<size_t>(width) * height * step) {
    painter.error = "kitty image shorter than its size";
    return false;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * step];
      if (!painter.Put(x, y, p[0], p[1], p[2])) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: %s KALVENDO GOLDEN.png ACTUAL.png sixel|kitty|unsized|sixel-19|kitty-19\n",
                 argv[0]);
    return 2;
  }
  const bool kitty = std::strncmp(argv[4], "kitty", 5) == 0;
  const bool unsized = std::strcmp(argv[4], "unsized") == 0;
  const int kCellHeight = std::strstr(argv[4], "-19") != nullptr ? 19 : 16;
  // The picture's 480 rows and the prompt line below them, on whole cells.
  const int kRows = kCellHeight == 19 ? 27 : 32;
  winsize size{static_cast<unsigned short>(kRows), kColumns,
               static_cast<unsigned short>(unsized ? 0 : kColumns * kCellWidth),
               static_cast<unsigned short>(unsized ? 0 : kRows * kCellHeight)};
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return Fail("forkpty failed");
  if (child == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm-256color", 1);  // nothing to tell from the name
    execl(argv[1], argv[1], static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string out;
  bool answered = false;
  // Reads what the program writes for ms milliseconds; answers its
  // questions (the first one with the kitty reply too), as terminals do.
  auto read_for = [&](int ms) {
    kalvendo::testing::ReadPty(master, out, ms, [&](size_t from) {
      for (size_t at = out.find("\x1b[c", from > 2 ? from - 2 : 0); at != std::string::npos;
           at = out.find("\x1b[c", at + 3)) {
        const std::string answer = kitty && !answered ? "\x1b_Gi=31;OK\x1b\\\x1b[?62;22c"
                                   : kitty            ? "\x1b[?62;22c"
                                                      : "\x1b[?62;4;22c";
        answered = true;
        if (write(master, answer.data(), answer.size()) < 0) return false;
      }
      return true;
    });
  };
  auto type = [&](const std::string& bytes) {
    if (write(master, bytes.data(), bytes.size()) < 0) std::perror("write");
    read_for(400);
  };
  read_for(1500);
  if (!answered) return Fail("the program did not ask the terminal what it shows");
  type("1975\r");
  type("17/11\r");
  type("\xd1\x82");  // т: no, a date of our own
  type("1/1\r");
  type("2000\r");
  read_for(2700);  // the chart, then some blinks
  type("\x1b");
  read_for(500);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail("the program did not end with status 0 after Esc");

  if (unsized) {
    if (out.find("\x1bP") != std::string::npos)
      return Fail("sixel images for a terminal of unknown cell size");
    if (out.find("Press") == std::string::npos) return Fail("no prompt as text");
    std::printf("PASS: a sixel terminal of unknown cell size gets text and symbols\n");
    return 0;
  }
  // Each image is put where the cursor was moved before it (a cell row);
  // under the picture, to the end of its last cell row, only black.
  const int covered = (kalvendo::pc::kScreenHeight + kCellHeight - 1) / kCellHeight * kCellHeight;
  Surface frame(kalvendo::pc::kScreenWidth, covered);
  frame.Fill(0xFF);
  std::string error;
  // Images in the prompt's band since the last image elsewhere, and the
  // bytes they took.
  int images = 0, blink_images = 0;
  size_t blinks_from = 0, blinks_to = 0;
  size_t at = 0;
  while ((at = out.find(kitty ? "\x1b_G" : "\x1bP", at)) != std::string::npos) {
    const size_t end = out.find("\x1b\\", at);
    if (end == std::string::npos) return Fail("an image without its end");
    if (kitty && out.compare(at, 7, "\x1b_Ga=T,") != 0) {  // a deletion, not an image
      at = end + 2;
      continue;
    }
    const size_t move = out.rfind("\x1b[", at);  // the cursor's move before the image
    int row = 1, column = 1;
    if (move == std::string::npos ||
        std::sscanf(out.c_str() + move, "\x1b[%d;%dH", &row, &column) != 2 || column != 1) {
      return Fail("an image not placed at the start of a row");
    }
    Painter painter{frame, (row - 1) * kCellHeight, error};
    if (kitty) {
      // An image comes in chunks, all but the last with m=1.
      std::string keys, data;
      size_t chunk = at;
      for (;;) {
        const size_t chunk_end = out.find("\x1b\\", chunk);
        const std::string body = out.substr(chunk + 3, chunk_end - chunk - 3);
        const size_t semicolon = body.find(';');
        const std::string chunk_keys = body.substr(0, semicolon);
        if (keys.empty()) keys = chunk_keys;
        if (semicolon != std::string::npos) data += body.substr(semicolon + 1);
        at = chunk_end + 2;
        if (chunk_keys.find("m=1") == std::string::npos) break;
        chunk = out.find("\x1b_G", at);
        if (chunk != at) return Fail("a kitty image broken off");
      }
      if (!DecodeKitty(keys, data, painter)) return Fail(error);
    } else {
      const size_t q = out.find('q', at);
      if (!DecodeSixel(out.substr(q + 1, end - q - 1), painter)) return Fail(error);
      at = end + 2;
    }
    ++images;
    // The prompt's eight pixel rows: cell rows 28 and 29.
    const int top = (row - 1) * kCellHeight;
    if (top >= kPromptY / kCellHeight * kCellHeight && top <= kPromptY + 7) {
      ++blink_images;
      blinks_to = at;
    } else {
      blink_images = 0;
      blinks_from = blinks_to = at;
    }
  }
  if (images == 0) return Fail("no images in the output");
  // A blink that sent more than the prompt's band would end the run of them.
  if (blink_images < 2) return Fail("the last images are not the prompt's band blinking");
  Surface picture;
  for (int y = 0; y < covered; ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      if (y < picture.Height()) {
        picture.Set(x, y, frame.At(x, y));
      } else if (frame.At(x, y) != 0) {
        return Fail("pixel row " + std::to_string(y) +
                    " of the last cell row under the picture not painted black");
      }
    }
  }
  const std::string failure = kalvendo::testing::CompareWithGolden(picture, argv[2], argv[3], true);
  if (!failure.empty()) return Fail(failure);
  std::printf(
      "PASS: %s frame matches %s (%d images; the last %d the prompt's band, %zu bytes a blink)\n",
      argv[4], argv[2], images, blink_images, (blinks_to - blinks_from) / blink_images);
  return 0;
}
