#include "machine/window/xlib_library.hpp"

#include <dlfcn.h>

namespace psr {
namespace {

template <typename Function>
bool look_up(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

const XlibLibrary* load_once() {
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static XlibLibrary library;
  const bool complete = look_up(handle, "XSetErrorHandler", library.SetErrorHandler) &&
                        look_up(handle, "XSetIOErrorHandler", library.SetIOErrorHandler) &&
                        look_up(handle, "XGetErrorText", library.GetErrorText) &&
                        look_up(handle, "XSync", library.Sync);
  return complete ? &library : nullptr;
}

}  // namespace

const XlibLibrary* XlibLibrary::load() {
  static const XlibLibrary* const library = load_once();
  return library;
}

}  // namespace psr
