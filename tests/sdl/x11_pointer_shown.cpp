// Says whether the mouse pointer can be seen: "shown" when the cursor the X
// server draws now has any pixel that is not fully transparent, "hidden"
// when it has none (a program's blank cursor). The pointer must be over the
// window of interest.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_pointer_shown: cannot open the display\n");
    return 2;
  }
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "x11_pointer_shown: the X server has no XFIXES\n");
    return 2;
  }
  XFixesCursorImage* cursor = XFixesGetCursorImage(display);
  if (cursor == nullptr) {
    std::fprintf(stderr, "x11_pointer_shown: no cursor image\n");
    return 2;
  }
  bool visible = false;
  for (int i = 0; i < cursor->width * cursor->height; ++i)
    visible = visible || (cursor->pixels[i] >> 24) != 0;
  std::puts(visible ? "shown" : "hidden");
  XFree(cursor);
  XCloseDisplay(display);
  return 0;
}
