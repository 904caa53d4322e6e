#pragma once
// XlibLibrary: the few calls of Xlib's that the window makes itself, to answer a display
// that goes away and to see whether the display has sent anything. Xlib is SDL2's, loaded with it
// when the window opens on X11, so the program does not load it at its start: it is only looked up
// here, once, and never let go of. Called on the window's thread.
#include <X11/Xlib.h>

namespace psr {

struct XlibLibrary {
  // The table, or nothing when Xlib cannot be had.
  static const XlibLibrary* load();

  decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  decltype(&XGetErrorText) GetErrorText = nullptr;
  decltype(&XSync) Sync = nullptr;
  decltype(&XEventsQueued) EventsQueued = nullptr;
};

}  // namespace psr
