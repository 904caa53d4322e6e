#pragma once
// A function of a library loaded at run time (dlopen), looked up into a pointer of the
// function's own type. False when the library lacks it.
#include <dlfcn.h>

namespace psr::posix {

template <typename Function>
bool look_up(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace psr::posix
