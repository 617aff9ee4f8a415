// Makes the X server look as if a window manager ran: sets the root
// window's _NET_SUPPORTING_WM_CHECK (of type WINDOW, which xprop cannot
// write) to the root itself. Nothing then carries out a fullscreen request,
// as with a window manager that refuses one. `xprop -root -remove
// _NET_SUPPORTING_WM_CHECK` undoes it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_pretend_wm: cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&root), 1);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
