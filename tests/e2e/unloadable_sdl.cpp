#include "e2e/unloadable_sdl.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace psr::e2e {

UnloadableSdl::UnloadableSdl()
    // Named after this process: other test runs may be here at the same time.
    : directory_(testing::TempDir() + "psr_no_sdl_" + std::to_string(getpid())),
      library_(directory_ + "/libSDL2-2.0.so.0") {
  mkdir(directory_.c_str(), 0700);
  std::ofstream(library_) << "not a library\n";
}

UnloadableSdl::~UnloadableSdl() {
  std::remove(library_.c_str());
  rmdir(directory_.c_str());
}

}  // namespace psr::e2e
