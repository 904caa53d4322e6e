/*
 * Fills a table of Xlib functions from the shared library at run time and hands every caller the
 * same result.
 */
#include "machine/window/xlib_library.hpp"

#include <dlfcn.h>

#include "machine/posix/library_function.hpp"

namespace psr {
namespace {

using posix::look_up;

const XlibLibrary* load_once() {
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static XlibLibrary library;
  const bool complete = look_up(handle, "XSetErrorHandler", library.SetErrorHandler) &&
                        look_up(handle, "XSetIOErrorHandler", library.SetIOErrorHandler) &&
                        look_up(handle, "XGetErrorText", library.GetErrorText) &&
                        look_up(handle, "XSync", library.Sync) &&
                        look_up(handle, "XEventsQueued", library.EventsQueued);
  // The chain stops at the first failed lookup, leaving later pointers null, so a partial table is
  // withheld.
  return complete ? &library : nullptr;
}

}  // namespace

const XlibLibrary* XlibLibrary::load() {
  // Initialised once, so a failure is kept too: later calls return null without retrying.
  static const XlibLibrary* const library = load_once();
  return library;
}

}  // namespace psr
