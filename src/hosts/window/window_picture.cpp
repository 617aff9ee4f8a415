// Showing the picture in the window: the part of the rows drawn on since the
// last present that changed, scaled by the shared scaler straight into the
// window's surface (a blinking prompt costs the prompt's strip of the window,
// not the whole of it, sent under X11 by our own put with no round trip),
// and the full screen's notice drawn over it.
#include <SDL.h>

#include <algorithm>
#include <array>

#include "hosts/common/changed_rows.hpp"
#include "hosts/common/scaler.hpp"
#include "hosts/common/notice.hpp"
#include "hosts/window/sdl_host.hpp"

namespace kalvendo::hosts {

void SdlHost::Present(const pc::Frame& frame) {
  if (window_ == nullptr || window_lost_) return;
  const pc::Surface& surface = frame.surface;
  // The blink writes no cell: the console's 4 KB are copied only when they changed.
  if (!shown_console_.SameRevision(frame.console)) shown_console_ = frame.console;
  if (surface.Width() != width_ || surface.Height() != height_) {
    compare_all_ = true;  // this frame is not kept: the next compares all rows
    return;
  }
  // A blink changes a few rows over the prompt's width: only the area drawn
  // on since the last frame is compared, and only what changed is drawn.
  const TargetArea changed =
      CopyChangedArea(surface, shown_, compare_all_ ? WholeArea(surface) : DirtyArea(surface));
  compare_all_ = false;
  if (changed.rows.first <= changed.rows.last) DrawArea(changed.rows, changed.columns, false);
}

void SdlHost::Redraw() {
  if (window_ != nullptr && !window_lost_) DrawArea({0, height_ - 1}, {0, width_ - 1}, true);
}

void SdlHost::DrawArea(Span rows, Span columns, bool whole_window) {
  // SDL makes the surface anew after a resize, so it is asked for every time.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  // The window as the X server has it, which SDL's surface may exceed.
  const int real_width = x11_.RealWidth(), real_height = x11_.RealHeight();
  const int target_width = real_width > 0 ? std::min(target->w, real_width) : target->w;
  const int target_height = real_height > 0 ? std::min(target->h, real_height) : target->h;
  const PictureRect rect = FitPicture(width_, height_, target_width, target_height);
  const PictureRect& before = scaler_.Rect();
  if (rect.x != before.x || rect.y != before.y || rect.width != before.width ||
      rect.height != before.height) {
    whole_window = true;
  }
  scaler_.Prepare(width_, height_, rect);

  // Rare pixel formats: draw into a 32-bit copy and let SDL convert it.
  SDL_Surface* canvas = target;
  if (target->format->BytesPerPixel != 4) {
    if (staging_ == nullptr || staging_->w != target->w || staging_->h != target->h) {
      SDL_FreeSurface(staging_);
      staging_ =
          SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (staging_ == nullptr) return;
    }
    canvas = staging_;
  }
  if (canvas->format->format != colours_format_) {
    for (size_t i = 0; i < colours_.size(); ++i) {
      colours_[i] =
          SDL_MapRGB(canvas->format, pc::kPalette[i].r, pc::kPalette[i].g, pc::kPalette[i].b);
    }
    colours_format_ = canvas->format->format;
  }
  const std::array<uint32_t, 16>& colours = colours_;
  if (whole_window) {
    SDL_FillRect(canvas, nullptr, colours[0]);
    rows = {0, height_ - 1};
    columns = {0, width_ - 1};
  }
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  const TargetArea drawn =
      scaler_.DrawArea(shown_.data(), colours, static_cast<uint32_t*>(canvas->pixels),
                       static_cast<size_t>(canvas->pitch) / 4, rows, columns);
  // On top of the picture, in the window only: never in shown_.
  const SDL_Rect notice = DrawNotice(canvas, colours);
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);

  SDL_Rect strips[2] = {{drawn.columns.first, drawn.rows.first,
                         drawn.columns.last - drawn.columns.first + 1,
                         drawn.rows.last - drawn.rows.first + 1},
                        notice};
  int count = 0;
  for (const SDL_Rect& strip : strips) {
    if (strip.w > 0 && strip.h > 0) strips[count++] = strip;
  }
  if (canvas != target) {
    if (whole_window) {
      SDL_BlitSurface(canvas, nullptr, target, nullptr);
    } else {
      for (int i = 0; i < count; ++i) {
        SDL_Rect to = strips[i];
        SDL_BlitSurface(canvas, &strips[i], target, &to);
      }
    }
  }
  if (whole_window) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // A blink's strip goes by our own put, without SDL's wait for the server
  // after it; the whole window and big areas by SDL's shared memory.
  const SDL_PixelFormat* format = target->format;
  bool sent = true;
  for (int i = 0; i < count && sent; ++i) {
    sent = x11_.PutArea(target->pixels, target->pitch, target->w, target->h, format->Rmask,
                        format->Gmask, format->Bmask, strips[i].x, strips[i].y, strips[i].w,
                        strips[i].h);
  }
  if (!sent) SDL_UpdateWindowSurfaceRects(window_, strips, count);
}

// In the picture's pixel size beside it or over its corner (notice.hpp).
SDL_Rect SdlHost::DrawNotice(SDL_Surface* canvas, const std::array<uint32_t, 16>& colours) {
  const PictureRect box = hosts::DrawNotice(
      notice_, scaler_.Rect(), height_, static_cast<uint32_t*>(canvas->pixels), canvas->w,
      canvas->h, static_cast<size_t>(canvas->pitch) / 4, colours[0], colours[15]);
  return SDL_Rect{box.x, box.y, box.width, box.height};
}

}  // namespace kalvendo::hosts
