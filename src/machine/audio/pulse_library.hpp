#pragma once
// PulseLibrary: the audio server's client library (libpulse), loaded when the output first
// needs it rather than at the program's start: it pulls in some thirty libraries of its own,
// which a game that waits for a key at its title has no use for yet, and a machine without
// it still plays through SDL. The functions the output calls, looked up once.
//
// load() is called on the output's own thread; the table is immutable afterwards. The
// library is never unloaded: the process's end lets go of it.
#include <pulse/pulseaudio.h>

#include <memory>

namespace psr {

struct PulseLibrary {
  // The library and every function below, or nothing when any is missing.
  static std::unique_ptr<const PulseLibrary> load();

  decltype(&pa_mainloop_new) mainloop_new = nullptr;
  decltype(&pa_mainloop_free) mainloop_free = nullptr;
  decltype(&pa_mainloop_get_api) mainloop_get_api = nullptr;
  decltype(&pa_mainloop_prepare) mainloop_prepare = nullptr;
  decltype(&pa_mainloop_poll) mainloop_poll = nullptr;
  decltype(&pa_mainloop_dispatch) mainloop_dispatch = nullptr;
  decltype(&pa_mainloop_set_poll_func) mainloop_set_poll_func = nullptr;
  decltype(&pa_proplist_new) proplist_new = nullptr;
  decltype(&pa_proplist_sets) proplist_sets = nullptr;
  decltype(&pa_proplist_free) proplist_free = nullptr;
  decltype(&pa_context_new_with_proplist) context_new_with_proplist = nullptr;
  decltype(&pa_context_unref) context_unref = nullptr;
  decltype(&pa_context_connect) context_connect = nullptr;
  decltype(&pa_context_disconnect) context_disconnect = nullptr;
  decltype(&pa_context_set_state_callback) context_set_state_callback = nullptr;
  decltype(&pa_context_get_state) context_get_state = nullptr;
  decltype(&pa_stream_new) stream_new = nullptr;
  decltype(&pa_stream_unref) stream_unref = nullptr;
  decltype(&pa_stream_connect_playback) stream_connect_playback = nullptr;
  decltype(&pa_stream_disconnect) stream_disconnect = nullptr;
  decltype(&pa_stream_set_state_callback) stream_set_state_callback = nullptr;
  decltype(&pa_stream_get_state) stream_get_state = nullptr;
  decltype(&pa_stream_write) stream_write = nullptr;
  decltype(&pa_stream_cork) stream_cork = nullptr;
  decltype(&pa_stream_flush) stream_flush = nullptr;
  decltype(&pa_stream_update_timing_info) stream_update_timing_info = nullptr;
  decltype(&pa_stream_get_timing_info) stream_get_timing_info = nullptr;
  decltype(&pa_operation_unref) operation_unref = nullptr;
};

}  // namespace psr
