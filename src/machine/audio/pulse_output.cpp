#include "machine/audio/pulse_output.hpp"

#include <algorithm>
#include <optional>

#include "machine/audio/audio_units.hpp"
#include "machine/audio/server_link.hpp"
#include "machine/audio/server_poll.hpp"
#include "machine/audio/stream_runs.hpp"

namespace psr {
namespace {

// What is asked of the server's buffer. Both servers run their sink for this stream at
// (target - 2 x request) / 2 = 10 ms ahead of the speaker, so that a new tune is heard
// that soon after it is written (with a smaller target PulseAudio ran it at half a
// millisecond and woke 2,000 times a second). PipeWire runs its whole graph in periods of
// that length rounded down to a power of two, 256 frames, 188 times a second while the
// stream is not corked; a period of 512 frames halved what that costs the server, and
// made every tune some 4 ms later there. The server asks for more each time the request
// has been played; since the stream is written far ahead, those asks wait for the
// output's next look (ServerPoll).
constexpr std::uint32_t kServerTargetMs = 100;
constexpr std::uint32_t kServerRequestMs = 40;
// What the server may hold of the stream: room for what is written ahead, and more.
constexpr std::uint32_t kMostHeldMs = 4'000;
constexpr std::uint32_t bytes_of_ms(std::uint32_t ms) {
  return kSampleRateHz / 1000 * ms * static_cast<std::uint32_t>(sizeof(float));
}

class PulseSession {
 public:
  PulseSession(OutputShared& shared, const PulseLibrary& library);
  ~PulseSession();
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  PulseEnd run();

 private:
  void connect(std::int64_t now_ns);
  // Lets go of the connection at once: the server is not waited for.
  void drop(std::int64_t now_ns);
  void open_stream();
  void serve(std::int64_t now_ns);
  // A run told while the connection is not ready asks for it at once, once per run.
  void ask_for_a_new_run(std::int64_t now_ns);
  void write(const AheadWriter::Piece& piece, pa_seek_mode_t from);
  void cork(bool corked);
  void ask_timing(std::int64_t now_ns);
  void done(pa_operation* operation);

  static void on_context_state(pa_context* context, void* self);
  static void on_stream_state(pa_stream* stream, void* self);
  static void on_timing(pa_stream* stream, int success, void* self);
  static void on_wake(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t events,
                      void* self);

  OutputShared& shared_;
  const PulseLibrary& pa_;
  pa_mainloop* loop_;
  ServerPoll poll_;
  pa_io_event* wake_event_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  ServerLink link_;
  bool broken_ = false;  // the connection failed inside a callback
  bool ever_ready_ = false;

  StreamRuns runs_;
  std::optional<Cycles> run_asked_for_;
  bool told_ = true;  // the timeline may have changed since the stream was last looked at
  std::optional<std::int64_t> look_at_ns_;
};

PulseSession::PulseSession(OutputShared& shared, const PulseLibrary& library)
    : shared_(shared), pa_(library), loop_(library.mainloop_new()), poll_(shared.wake.fd()) {
  if (loop_ == nullptr) return;
  pa_.mainloop_set_poll_func(loop_, &ServerPoll::poll_function, &poll_);
  pa_mainloop_api* api = pa_.mainloop_get_api(loop_);
  wake_event_ = api->io_new(api, shared_.wake.fd(), PA_IO_EVENT_INPUT, &on_wake, this);
}

PulseSession::~PulseSession() {
  if (loop_ == nullptr) return;
  drop(shared_.clock.ns());
  if (wake_event_ != nullptr) pa_.mainloop_get_api(loop_)->io_free(wake_event_);
  pa_.mainloop_free(loop_);
}

void PulseSession::on_wake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
  auto& session = *static_cast<PulseSession*>(self);
  session.shared_.wake.clear();
  session.told_ = true;
}

PulseEnd PulseSession::run() {
  if (loop_ == nullptr || wake_event_ == nullptr) return PulseEnd::NoServer;
  for (;;) {
    if (shared_.quit.load(std::memory_order_acquire)) return PulseEnd::Quit;
    std::int64_t now_ns = shared_.clock.ns();
    if (broken_ || link_.stalled(now_ns)) {
      const bool first = !ever_ready_;
      shared_.failures.push(cycles_from_ns(now_ns),
                            !broken_ ? "the audio server stopped answering"
                            : first  ? "connecting to the audio server"
                                     : "the audio server's connection broke",
                            "");
      drop(now_ns);
      if (first) return PulseEnd::NoServer;
    }
    if (link_.state() != ServerLink::State::Ready) ask_for_a_new_run(now_ns);
    if (link_.slow_to_connect(now_ns)) {
      link_.connect_again(now_ns);
      drop(now_ns);
    }
    if (link_.should_connect(now_ns)) connect(now_ns);
    // Looked at when told something or when due, and not at each of the server's requests
    // for more, which come at every request's worth played however far ahead it is written.
    if (link_.state() == ServerLink::State::Ready &&
        (told_ || (look_at_ns_ && now_ns >= *look_at_ns_))) {
      told_ = false;
      serve(now_ns);
      look_at_ns_ = runs_.next_look_ns(now_ns);
    }

    std::optional<std::int64_t> wake_at_ns = link_.deadline_ns();
    if (link_.state() == ServerLink::State::Ready && look_at_ns_) {
      wake_at_ns = std::min(wake_at_ns.value_or(INT64_MAX), *look_at_ns_);
    }
    // A playing run is written well past its next look, so the server's asks for more can
    // wait for it.
    poll_.batch(link_.state() == ServerLink::State::Ready && runs_.playing());
    now_ns = shared_.clock.ns();
    const int timeout_us = wake_at_ns ? static_cast<int>(std::clamp<std::int64_t>(
                                            (*wake_at_ns - now_ns + 999) / 1000, 0, 60'000'000))
                                      : -1;
    if (pa_.mainloop_prepare(loop_, timeout_us) < 0 || pa_.mainloop_poll(loop_) < 0 ||
        pa_.mainloop_dispatch(loop_) < 0) {
      return PulseEnd::Quit;
    }
  }
}

void PulseSession::connect(std::int64_t now_ns) {
  link_.connecting(now_ns);
  pa_proplist* properties = pa_.proplist_new();
  pa_.proplist_sets(properties, PA_PROP_APPLICATION_NAME, "psr");
  pa_.proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "psr");
  pa_.proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
  context_ = pa_.context_new_with_proplist(pa_.mainloop_get_api(loop_), "psr", properties);
  pa_.proplist_free(properties);
  if (context_ == nullptr) {
    broken_ = true;
    return;
  }
  pa_.context_set_state_callback(context_, &on_context_state, this);
  // Never starts a server of its own: the player's desktop decides whether there is one.
  if (pa_.context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) broken_ = true;
}

void PulseSession::drop(std::int64_t now_ns) {
  if (stream_ != nullptr) {
    pa_.stream_set_state_callback(stream_, nullptr, nullptr);
    pa_.stream_disconnect(stream_);
    pa_.stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_ != nullptr) {
    pa_.context_set_state_callback(context_, nullptr, nullptr);
    pa_.context_disconnect(context_);
    pa_.context_unref(context_);
    context_ = nullptr;
  }
  runs_.closed(cycles_from_ns(now_ns));
  shared_.playing.store(false, std::memory_order_release);
  broken_ = false;
  if (link_.state() != ServerLink::State::Down) link_.failed(now_ns);
}

void PulseSession::on_context_state(pa_context* context, void* self) {
  auto& session = *static_cast<PulseSession*>(self);
  switch (session.pa_.context_get_state(context)) {
    case PA_CONTEXT_READY:
      session.open_stream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      session.broken_ = true;
      break;
    default:
      break;
  }
}

void PulseSession::open_stream() {
  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kSampleRateHz, 1};
  stream_ = pa_.stream_new(context_, "Speaker", &format, nullptr);
  if (stream_ == nullptr) {
    broken_ = true;
    return;
  }
  pa_.stream_set_state_callback(stream_, &on_stream_state, this);
  // A stream that runs empty stops there, and the server starts it again at the first
  // sample written (the least prebuffering there is): between tunes it then neither reads
  // on in silence nor asks for more, so the game sleeps while the stream stays ready for
  // the next tune.
  pa_buffer_attr attributes{};
  attributes.maxlength = bytes_of_ms(kMostHeldMs);
  attributes.tlength = bytes_of_ms(kServerTargetMs);
  attributes.prebuf = sizeof(float);
  attributes.minreq = bytes_of_ms(kServerRequestMs);
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  const auto flags =
      static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  if (pa_.stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
    broken_ = true;
  }
}

void PulseSession::on_stream_state(pa_stream* stream, void* self) {
  auto& session = *static_cast<PulseSession*>(self);
  switch (session.pa_.stream_get_state(stream)) {
    case PA_STREAM_READY: {
      const std::int64_t now_ns = session.shared_.clock.ns();
      session.ever_ready_ = true;
      session.told_ = true;
      session.link_.connected(now_ns);
      // Empty and not corked from the start, as after a tune, so that the first tune is as
      // prompt as the others.
      session.cork(false);
      session.runs_.opened(now_ns);
      break;
    }
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      session.broken_ = true;
      break;
    default:
      break;
  }
}

void PulseSession::serve(std::int64_t now_ns) {
  const StreamRuns::Steps steps =
      runs_.look(shared_.exchange.latest(), cycles_from_ns(now_ns), now_ns);
  if (steps.piece) {
    write(*steps.piece,
          steps.piece_where_the_server_reads ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
  }
  if (steps.uncork) cork(false);
  if (steps.drop_queued) done(pa_.stream_flush(stream_, nullptr, nullptr));
  if (steps.cork) cork(true);
  shared_.playing.store(runs_.playing(), std::memory_order_release);
  if (runs_.playing() && link_.may_ask(now_ns)) ask_timing(now_ns);
}

void PulseSession::ask_for_a_new_run(std::int64_t now_ns) {
  const std::optional<Cycles> start =
      runs_.run_wanted(shared_.exchange.latest(), cycles_from_ns(now_ns));
  if (!start || start == run_asked_for_) return;
  run_asked_for_ = start;
  link_.wanted_now(now_ns);
}

void PulseSession::write(const AheadWriter::Piece& piece, pa_seek_mode_t from) {
  // Written over the last `back` samples queued, where the server still has them.
  const auto offset = -static_cast<std::int64_t>(piece.back * sizeof(float));
  if (pa_.stream_write(stream_, piece.samples.data(), piece.samples.size_bytes(), nullptr, offset,
                       from) < 0) {
    broken_ = true;
  }
}

void PulseSession::cork(bool corked) {
  done(pa_.stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr));
}

// The server's answer shows that it still serves the stream; a question left unanswered
// past the stall bound gives it up.
void PulseSession::ask_timing(std::int64_t now_ns) {
  pa_operation* operation = pa_.stream_update_timing_info(stream_, &on_timing, this);
  if (operation == nullptr) return;
  link_.asked(now_ns);
  done(operation);
}

void PulseSession::on_timing(pa_stream*, int success, void* self) {
  if (success != 0) static_cast<PulseSession*>(self)->link_.answered();
}

void PulseSession::done(pa_operation* operation) {
  if (operation != nullptr) pa_.operation_unref(operation);
}

}  // namespace

PulseEnd run_pulse_output(OutputShared& shared, const PulseLibrary& library) {
  shared.heard_after.store(kCyclesPerSecond * kServerRequestMs / 1000, std::memory_order_release);
  PulseSession session(shared, library);
  return session.run();
}

}  // namespace psr
