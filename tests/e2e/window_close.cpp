/*
 * Each function opens its own short-lived connection to the named display, acts on a window that
 * another client made, and closes the connection again. False means that the display did not open
 * or that the close request could not be sent.
 */
#include "e2e/window_close.hpp"

#include <X11/Xlib.h>

namespace psr::e2e {

bool ask_window_to_close(const std::string& display, unsigned long window_id) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_id;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  const bool sent = XSendEvent(x, window_id, False, NoEventMask, &event) != 0;
  XCloseDisplay(x);
  return sent;
}

bool destroy_window(const std::string& display, unsigned long window_id) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XDestroyWindow(x, window_id);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

bool cut_window_client(const std::string& display, unsigned long window_id) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  XKillClient(x, window_id);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

}  // namespace psr::e2e
