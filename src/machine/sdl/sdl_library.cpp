/*
 * Opens SDL2 at run time and publishes a table of its function pointers. load() runs
 * load_library() through load_once, which fills a fresh table with look_up_all() and stores it in
 * loaded_table only when complete. loaded() and sdl() read that pointer without triggering a load,
 * so sdl() needs an earlier successful load(). On failure loaded_table stays null and load_failure
 * keeps the reason for failure().
 */
#include "machine/sdl/sdl_library.hpp"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "machine/posix/library_function.hpp"

namespace psr {
namespace {

// This pointer's type is written out by hand in the header, so a mismatch with SDL's own
// declaration stops the build here.
static_assert(
    std::is_same_v<decltype(SdlLibrary::GetWindowWMInfo), decltype(&SDL_GetWindowWMInfo)>);

constexpr const char* kLibraryName = "libSDL2-2.0.so.0";

std::once_flag load_once;
std::atomic<const SdlLibrary*> loaded_table{nullptr};
std::string load_failure;  // written once, inside load_once

using posix::look_up;

// Stops at the first name that is not found, leaving the remaining pointers null, so a table that
// gave false must be thrown away.
bool look_up_all(void* handle, SdlLibrary& l) {
  return look_up(handle, "SDL_InitSubSystem", l.InitSubSystem) &&
         look_up(handle, "SDL_QuitSubSystem", l.QuitSubSystem) &&
         look_up(handle, "SDL_WasInit", l.WasInit) && look_up(handle, "SDL_GetError", l.GetError) &&
         look_up(handle, "SDL_GetHint", l.GetHint) && look_up(handle, "SDL_SetHint", l.SetHint) &&
         look_up(handle, "SDL_LogGetOutputFunction", l.LogGetOutputFunction) &&
         look_up(handle, "SDL_LogSetOutputFunction", l.LogSetOutputFunction) &&
         look_up(handle, "SDL_TLSCleanup", l.TLSCleanup) &&
         look_up(handle, "SDL_GetCurrentAudioDriver", l.GetCurrentAudioDriver) &&
         look_up(handle, "SDL_GetCurrentVideoDriver", l.GetCurrentVideoDriver) &&
         look_up(handle, "SDL_OpenAudioDevice", l.OpenAudioDevice) &&
         look_up(handle, "SDL_CloseAudioDevice", l.CloseAudioDevice) &&
         look_up(handle, "SDL_PauseAudioDevice", l.PauseAudioDevice) &&
         look_up(handle, "SDL_GetAudioDeviceStatus", l.GetAudioDeviceStatus) &&
         look_up(handle, "SDL_LockAudioDevice", l.LockAudioDevice) &&
         look_up(handle, "SDL_UnlockAudioDevice", l.UnlockAudioDevice) &&
         look_up(handle, "SDL_CreateWindow", l.CreateWindow) &&
         look_up(handle, "SDL_DestroyWindow", l.DestroyWindow) &&
         look_up(handle, "SDL_ShowWindow", l.ShowWindow) &&
         look_up(handle, "SDL_RaiseWindow", l.RaiseWindow) &&
         look_up(handle, "SDL_GetWindowFlags", l.GetWindowFlags) &&
         look_up(handle, "SDL_SetWindowFullscreen", l.SetWindowFullscreen) &&
         look_up(handle, "SDL_GetWindowSurface", l.GetWindowSurface) &&
         look_up(handle, "SDL_UpdateWindowSurface", l.UpdateWindowSurface) &&
         look_up(handle, "SDL_UpdateWindowSurfaceRects", l.UpdateWindowSurfaceRects) &&
         look_up(handle, "SDL_GetWindowWMInfo", l.GetWindowWMInfo) &&
         look_up(handle, "SDL_CreateRGBSurfaceWithFormatFrom", l.CreateRGBSurfaceWithFormatFrom) &&
         look_up(handle, "SDL_FreeSurface", l.FreeSurface) &&
         look_up(handle, "SDL_MapRGB", l.MapRGB) && look_up(handle, "SDL_FillRect", l.FillRect) &&
         // SDL_BlitScaled is a macro for this one.
         look_up(handle, "SDL_UpperBlitScaled", l.BlitScaled) &&
         look_up(handle, "SDL_PollEvent", l.PollEvent) &&
         look_up(handle, "SDL_HasEvents", l.HasEvents) &&
         look_up(handle, "SDL_WaitEvent", l.WaitEvent) &&
         look_up(handle, "SDL_WaitEventTimeout", l.WaitEventTimeout) &&
         look_up(handle, "SDL_EventState", l.EventState) &&
         look_up(handle, "SDL_StartTextInput", l.StartTextInput);
}

void load_library() {
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // rather than a later call; RTLD_LOCAL keeps its symbols out of lookups by libraries loaded
  // afterwards.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() may return null, from which a std::string must not be built.
    const char* reason = dlerror();
    load_failure = reason != nullptr ? reason : kLibraryName;
    return;
  }
  auto table = std::make_unique<SdlLibrary>();
  if (!look_up_all(handle, *table)) {
    load_failure = std::string(kLibraryName) + " lacks functions this program calls";
    dlclose(handle);
    return;
  }
  // Never freed, as the library is never unloaded.
  loaded_table.store(table.release(), std::memory_order_release);
}

}  // namespace

const SdlLibrary* SdlLibrary::load() {
  // A failed attempt returns normally and so uses up load_once too: later calls get null again
  // without another dlopen().
  std::call_once(load_once, load_library);
  return loaded_table.load(std::memory_order_acquire);
}

// This path skips load_once, so the acquire load, paired with the release store, is what makes a
// non-null table's entries visible to the calling thread.
const SdlLibrary* SdlLibrary::loaded() {
  return loaded_table.load(std::memory_order_acquire);
}

std::string_view SdlLibrary::failure() {
  // Read only after load() gave nothing, which orders it after the write.
  return load_failure;
}

const SdlLibrary& sdl() {
  return *loaded_table.load(std::memory_order_acquire);
}

}  // namespace psr
