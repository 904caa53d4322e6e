#pragma once
// A machine whose SDL2 cannot be loaded, for one child process: a directory to put first
// on LD_LIBRARY_PATH, where the file under SDL's name is no library.
#include <string>

namespace psr::e2e {

class UnloadableSdl {
 public:
  UnloadableSdl();
  ~UnloadableSdl();
  UnloadableSdl(const UnloadableSdl&) = delete;
  UnloadableSdl& operator=(const UnloadableSdl&) = delete;

  const std::string& library_path() const { return directory_; }

 private:
  std::string directory_;
  std::string library_;
};

}  // namespace psr::e2e
