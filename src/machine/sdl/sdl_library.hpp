#pragma once
// SdlLibrary: SDL2, loaded when the window or the SDL audio output first needs it rather
// than at the program's start: with it come some fifty libraries of its own (X11, Wayland,
// DRM, the sound formats), which a game played in a terminal through the audio server never
// uses. The functions the program calls, looked up once, each named as SDL names it without
// its prefix; its macros and types still come from its headers.
//
// load() may be called from any thread (the window's, the audio output's): the first call
// loads, every later one waits for it and gets the same answer. The table is immutable
// afterwards, and SDL is never unloaded: a detached audio thread may still be inside it
// while the process ends.
#include <SDL.h>

#include <string_view>

struct SDL_SysWMinfo;

namespace psr {

struct SdlLibrary {
  // The library and every function below, or nothing when it or any of them is missing.
  static const SdlLibrary* load();
  // What load() gave, without loading: nothing when it was never called or failed.
  static const SdlLibrary* loaded();
  // Why load() gave nothing, in a few words for a message.
  static std::string_view failure();

  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_WasInit) WasInit = nullptr;
  decltype(&SDL_GetError) GetError = nullptr;
  decltype(&SDL_GetHint) GetHint = nullptr;
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_LogGetOutputFunction) LogGetOutputFunction = nullptr;
  decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
  decltype(&SDL_TLSCleanup) TLSCleanup = nullptr;

  decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
  decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus = nullptr;
  decltype(&SDL_LockAudioDevice) LockAudioDevice = nullptr;
  decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;

  decltype(&SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&SDL_ShowWindow) ShowWindow = nullptr;
  decltype(&SDL_RaiseWindow) RaiseWindow = nullptr;
  decltype(&SDL_GetWindowFlags) GetWindowFlags = nullptr;
  decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
  decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
  // Its header brings in Xlib's, whose macros would reach every user of this one; the
  // loader checks the type against it.
  SDL_bool(SDLCALL* GetWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*) = nullptr;

  decltype(&SDL_CreateRGBSurfaceWithFormatFrom) CreateRGBSurfaceWithFormatFrom = nullptr;
  decltype(&SDL_FreeSurface) FreeSurface = nullptr;
  decltype(&SDL_MapRGB) MapRGB = nullptr;
  decltype(&SDL_FillRect) FillRect = nullptr;
  decltype(&SDL_BlitScaled) BlitScaled = nullptr;

  decltype(&SDL_PollEvent) PollEvent = nullptr;
  decltype(&SDL_HasEvents) HasEvents = nullptr;
  decltype(&SDL_WaitEvent) WaitEvent = nullptr;
  decltype(&SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
  decltype(&SDL_EventState) EventState = nullptr;
  decltype(&SDL_StartTextInput) StartTextInput = nullptr;
};

// The table, for code that runs only after load() has given it.
const SdlLibrary& sdl();

}  // namespace psr
