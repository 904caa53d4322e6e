/*
 * Opens the PulseAudio client library at run time and fills a table of function pointers from it,
 * so that the program can start on a machine that lacks the library. The result is all or nothing:
 * a caller holding a table can call every entry without testing it, and a null result means that
 * this route to the audio server is unavailable.
 */
#include "machine/audio/pulse_library.hpp"

#include <dlfcn.h>

#include "machine/posix/library_function.hpp"

namespace psr {

using posix::look_up;

std::unique_ptr<const PulseLibrary> PulseLibrary::load() {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the library's names from resolving symbols in libraries loaded afterwards.
  void* handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_unique<PulseLibrary>();
  PulseLibrary& l = *library;
  // The chain stops at the first lookup that fails. A new entry needs both its member and a line
  // here: without the line the pointer stays null and load() still succeeds.
  const bool complete =
      look_up(handle, "pa_mainloop_new", l.mainloop_new) &&
      look_up(handle, "pa_mainloop_free", l.mainloop_free) &&
      look_up(handle, "pa_mainloop_get_api", l.mainloop_get_api) &&
      look_up(handle, "pa_mainloop_prepare", l.mainloop_prepare) &&
      look_up(handle, "pa_mainloop_poll", l.mainloop_poll) &&
      look_up(handle, "pa_mainloop_dispatch", l.mainloop_dispatch) &&
      look_up(handle, "pa_mainloop_set_poll_func", l.mainloop_set_poll_func) &&
      look_up(handle, "pa_proplist_new", l.proplist_new) &&
      look_up(handle, "pa_proplist_sets", l.proplist_sets) &&
      look_up(handle, "pa_proplist_free", l.proplist_free) &&
      look_up(handle, "pa_context_new_with_proplist", l.context_new_with_proplist) &&
      look_up(handle, "pa_context_unref", l.context_unref) &&
      look_up(handle, "pa_context_connect", l.context_connect) &&
      look_up(handle, "pa_context_disconnect", l.context_disconnect) &&
      look_up(handle, "pa_context_set_state_callback", l.context_set_state_callback) &&
      look_up(handle, "pa_context_get_state", l.context_get_state) &&
      look_up(handle, "pa_stream_new", l.stream_new) &&
      look_up(handle, "pa_stream_unref", l.stream_unref) &&
      look_up(handle, "pa_stream_connect_playback", l.stream_connect_playback) &&
      look_up(handle, "pa_stream_disconnect", l.stream_disconnect) &&
      look_up(handle, "pa_stream_set_state_callback", l.stream_set_state_callback) &&
      look_up(handle, "pa_stream_get_state", l.stream_get_state) &&
      look_up(handle, "pa_stream_write", l.stream_write) &&
      look_up(handle, "pa_stream_cork", l.stream_cork) &&
      look_up(handle, "pa_stream_flush", l.stream_flush) &&
      look_up(handle, "pa_stream_update_timing_info", l.stream_update_timing_info) &&
      look_up(handle, "pa_stream_get_timing_info", l.stream_get_timing_info) &&
      look_up(handle, "pa_operation_unref", l.operation_unref);
  // The partly filled table is freed on this return, while the library itself stays loaded.
  if (!complete) return nullptr;
  return library;
}

}  // namespace psr
