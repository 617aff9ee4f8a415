// Closes a window the way a window manager's close button does: a
// WM_DELETE_WINDOW message (this xdotool has no "windowclose"). Fails when
// the window does not take that message, since then no user could close it.
// With --destroy it destroys the window instead, as a misbehaving client
// may (xdotool's windowkill kills the client's connection instead). With
// --gone-drag it starts a drag over the window from a window of its own
// that is already gone, as a drag source that quit does: the answer to it
// fails, and must harm nothing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
  const std::string_view option = argc == 3 ? argv[1] : "";
  const bool destroy = option == "--destroy", gone_drag = option == "--gone-drag";
  if (argc != 2 && !destroy && !gone_drag) {
    std::fprintf(stderr, "usage: x11_close_window [--destroy | --gone-drag] WINDOW-ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x11_close_window: cannot open the display\n");
    return 2;
  }
  const Window window = std::strtoul(argv[argc - 1], nullptr, 0);
  if (destroy) {
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
  }
  if (gone_drag) {
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, source);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.message_type = XInternAtom(display, "XdndEnter", False);
    event.xclient.data.l[1] = 5L << 24;  // protocol version 5, three types at most
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "text/uri-list", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    event.xclient.message_type = XInternAtom(display, "XdndPosition", False);
    event.xclient.data.l[1] = 0;
    event.xclient.data.l[2] = 10 << 16 | 10;  // the root's point 10,10
    event.xclient.data.l[3] = CurrentTime;
    event.xclient.data.l[4] = static_cast<long>(XInternAtom(display, "XdndActionCopy", False));
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
  }
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);

  Atom* offered = nullptr;
  int count = 0;
  bool takes_delete = false;
  if (XGetWMProtocols(display, window, &offered, &count) != 0) {
    for (int i = 0; i < count; ++i) takes_delete = takes_delete || offered[i] == delete_window;
    XFree(offered);
  }
  if (!takes_delete) {
    std::fprintf(stderr, "x11_close_window: window %s does not offer WM_DELETE_WINDOW\n", argv[1]);
    return 1;
  }

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(delete_window);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
