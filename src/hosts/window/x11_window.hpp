// The X11 side of the SDL window, where SDL alone does not do right: the
// window's real size (SDL believes a fullscreen request that no window
// manager carried out), fullscreen by ourselves where no window manager is
// running, the window's icon at every size, a small area of the picture
// sent without the round trip that SDL's framebuffer update waits for, and
// a clean end when the X server goes away or another client destroys the
// window, where Xlib would print and exit on its own. A little of Xlib is
// used directly, through the copy SDL itself loaded (x11_calls.hpp); this
// header names no Xlib type, so the window's header stays free of Xlib's
// macros.
#pragma once

struct SDL_Window;
struct _XDisplay;
struct _XGC;
union _XEvent;

namespace kalvendo::hosts {

class X11Window {
 public:
  // Takes over the X11 side of the SDL window: its error handlers, its
  // icons, the notices about it. False, with nothing done, where the window
  // is not an X11 one or Xlib cannot be found.
  bool Watch(SDL_Window* window);
  // Gives the error handlers back. Harmless when nothing is watched.
  void Unwatch();
  bool Watched() const { return display_ != nullptr; }
  _XDisplay* Display() const { return display_; }

  // The window's size as the X server has it; 0 where SDL's is all we know.
  int RealWidth() const { return real_width_; }
  int RealHeight() const { return real_height_; }
  // The server's time of the latest key or button: the selections are asked
  // for and taken at that time.
  unsigned long InputTime() const { return input_time_; }
  // True when the latest key press came after a release of that key. SDL
  // reads a release and the next press in the same millisecond as the
  // keyboard's own repeat, but the server (asked by SDL to tell held keys
  // apart) sends no release for a held key: such a press is the person's.
  bool PressAfterRelease() const { return press_after_release_; }

  // Takes what an event says about the window; true when its real size
  // changed (the picture is then drawn anew).
  bool HandleEvent(const _XEvent& event);

  // Sends the part x, y, w, h of a picture of the window's size (32-bit
  // pixels in the window's own format, pitch in bytes) to the window, the
  // pixels going with the request: no shared memory to wait for, so no
  // round trip to the server as SDL's framebuffer update makes after every
  // put. False, with nothing sent, where the window's visual is not of
  // 32-bit pixels in depth 24 or the format's masks differ from its own,
  // and for an area over kMostPutPixels, which is better left to SDL's
  // shared memory than copied through the connection.
  static constexpr long kMostPutPixels = 1L << 18;
  bool PutArea(const void* pixels, int pitch, int width, int height, unsigned red_mask,
               unsigned green_mask, unsigned blue_mask, int x, int y, int w, int h);
  // Gives back what PutArea made on the server (before the window goes).
  void ReleaseDrawing();

  // With a window manager SDL asks it; without one SDL only believes the
  // window changed, so the window is moved over the display by hand.
  void ToggleFullscreen();
  // In fullscreen, ours or the window manager's.
  bool Fullscreen() const;

 private:
  void SetIcons();
  bool HasWindowManager();
  // What the window manager says of the window (_NET_WM_STATE), and asking
  // it for full screen or not.
  bool WindowManagerFullscreen();
  void AskWindowManagerFullscreen(bool fullscreen);
  void KeepWindowedGeometry(bool window_manager);
  void MoveResizeByHand(int x, int y, int w, int h);

  SDL_Window* sdl_window_ = nullptr;
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  int real_width_ = 0;
  int real_height_ = 0;
  // PutArea's graphics context and the window's visual, asked for once.
  _XGC* gc_ = nullptr;
  bool put_checked_ = false;
  bool put_usable_ = false;
  int depth_ = 0;
  unsigned long red_mask_ = 0, green_mask_ = 0, blue_mask_ = 0;
  unsigned long input_time_ = 0;
  unsigned released_key_ = 0;
  bool press_after_release_ = false;
  // Fullscreen made by hand where no window manager runs, and the window's
  // place before any fullscreen, taken as it left the window.
  bool own_fullscreen_ = false;
  struct {
    int x = 0, y = 0, w = 0, h = 0;
  } windowed_;
};

}  // namespace kalvendo::hosts
