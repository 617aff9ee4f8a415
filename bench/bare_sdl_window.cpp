// The anchor for the window's figures: the least an SDL2 program can do to
// show what Kalvendo shows while its prompt blinks. It opens a window of the
// given size (default 640x480; "full" for the desktop's size), draws a light
// grey block in its top left corner on the first frame (what the
// measurement waits for), then repaints a prompt-sized strip five times a
// second through the window's framebuffer, sleeping in SDL's event wait in
// between. Runs until it is closed or killed.
//
// usage: bare_sdl_window [WIDTHxHEIGHT | full]
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int width = 640, height = 480;
  bool full = argc > 1 && std::strcmp(argv[1], "full") == 0;
  if (argc > 1 && !full && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "usage: bare_sdl_window [WIDTHxHEIGHT | full]\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       full ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_Rect corner{0, 0, 16, 32};
  SDL_FillRect(surface, &corner, SDL_MapRGB(surface->format, 0xAA, 0xAA, 0xAA));
  SDL_UpdateWindowSurface(window);
  // The prompt: 40 characters of 8 pixels on an 8-pixel row near the bottom,
  // scaled as the picture would be.
  const int scale = surface->h / 480 > 0 ? surface->h / 480 : 1;
  SDL_Rect strip{0, surface->h - 20 * scale, 320 * scale, 8 * scale};
  Uint32 next_ms = SDL_GetTicks() + 200;
  for (int colour = 7;; colour = colour == 14 ? 7 : colour + 1) {
    SDL_Event event;
    const Uint32 now = SDL_GetTicks();
    const int wait_ms = next_ms > now ? static_cast<int>(next_ms - now) : 0;
    if (SDL_WaitEventTimeout(&event, wait_ms) != 0) {
      if (event.type == SDL_QUIT) break;
      continue;
    }
    next_ms += 200;
    surface = SDL_GetWindowSurface(window);
    const Uint8 level = static_cast<Uint8>(0x40 + colour * 0x10);
    SDL_FillRect(surface, &strip, SDL_MapRGB(surface->format, level, level, level));
    SDL_UpdateWindowSurfaceRects(window, &strip, 1);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
