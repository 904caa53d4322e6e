#include "machine/terminal/terminal_conversation.hpp"

#include <algorithm>

namespace psr {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::string_view kCursorHome = "\x1b[H";

std::int64_t ms_of(std::int64_t ns) {
  return ns / kNsPerMs;
}

std::optional<std::int64_t> earliest(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

TerminalConversation::TerminalConversation(keys::TerminalKeys terminal,
                                           std::optional<KeyDecoder::EightBitCharacters> eight_bit,
                                           const OpenClose* alt_through_multiplexer)
    : decoder_(terminal, eight_bit), alt_through_multiplexer_(alt_through_multiplexer) {}

std::string TerminalConversation::game_modes(bool still_taken) {
  // Autowrap off (the bottom-right cell must not scroll), Alt as an Esc prefix, the cursor
  // hidden until the video memory shows it.
  std::string bytes(kDefaultAttributes);
  for (const ModeBytes& mode : kGameModes) bytes += mode.set_in_game ? mode.set : mode.reset;
  // Still taken, the give-back still pops the flags pushed and asks the multiplexer's
  // terminal for its mode back: neither is asked a second time.
  if (still_taken) return bytes;
  if (kitty_ == Kitty::Speaks) {
    bytes += kKittyKeyboardFlags.open;
    kitty_pushed_ = true;
  }
  if (alt_through_multiplexer_ != nullptr) bytes += alt_through_multiplexer_->open;
  return bytes;
}

TerminalConversation::Reply TerminalConversation::take_over(std::int64_t now_ns,
                                                            TerminalSize size) {
  size_ = size;
  phase_ = Phase::Starting;
  decoder_.expect_cursor_position(true);
  session_.asked(ms_of(now_ns));
  Reply reply;
  reply.bytes = TerminalSession::questions() + game_modes(false);
  return reply;
}

TerminalConversation::Reply TerminalConversation::taken_again(bool still_taken) {
  Reply reply;
  reply.bytes = game_modes(still_taken) + std::string(TerminalSession::kClearPage);
  resize_.parked_at(1);
  return reply;
}

TerminalSignals TerminalConversation::signalled(const TerminalSignals& reported,
                                                std::optional<TerminalSize> size_now) {
  kept_signals_.then(reported);
  if (awaits_answers()) {
    if (reported.resized && size_now) size_ = *size_now;
    return {};
  }
  const TerminalSignals due = kept_signals_;
  kept_signals_ = {};
  return due;
}

TerminalConversation::Reply TerminalConversation::shown_at(std::int64_t now_ns, TerminalSize size,
                                                           bool resized) {
  size_ = size;
  Reply reply;
  if (resized && session_.reports_cursor()) {
    if (resize_.resized(ms_of(now_ns))) ask_cursor_position(reply);
  } else {
    repaint(reply);
  }
  return reply;
}

TerminalConversation::Reply TerminalConversation::feed(std::span<const std::uint8_t> bytes,
                                                       std::int64_t now_ns,
                                                       std::optional<TerminalSize> size_now) {
  Reply reply;
  if (phase_ == Phase::Free) return reply;
  decoder_.feed(bytes, now_ns, decoded_);
  for (const DecodedInput& input : decoded_) take(input, now_ns, size_now, reply);
  decoded_.clear();
  return reply;
}

void TerminalConversation::take(const DecodedInput& input, std::int64_t now_ns,
                                std::optional<TerminalSize> size_now, Reply& reply) {
  switch (input.kind) {
    case DecodedInput::Kind::Key:
      reply.keys.push_back({input.key, input.first_byte_ns});
      return;
    case DecodedInput::Kind::KittyKeyboardFlags:
      if (kitty_ == Kitty::Unknown) {
        kitty_ = Kitty::Speaks;
        kitty_pushed_ = true;
        reply.bytes += kKittyKeyboardFlags.open;
      }
      return;
    case DecodedInput::Kind::PrimaryDeviceAttributes:
      if (kitty_ == Kitty::Unknown) kitty_ = Kitty::Silent;
      // The attributes answer the start's questions last: a cursor position not come by
      // then never will. One asked after a resize meanwhile is still awaited.
      if (!session_.reports_cursor() && !resize_.waiting()) decoder_.expect_cursor_position(false);
      session_.take(input);
      return;
    case DecodedInput::Kind::ModeReport:
      session_.take(input);
      return;
    case DecodedInput::Kind::CursorPosition:
      if (!session_.take(input)) take_cursor_position(input.report.first, now_ns, size_now, reply);
      return;
  }
}

void TerminalConversation::take_cursor_position(std::uint32_t row, std::int64_t now_ns,
                                                std::optional<TerminalSize> size_now,
                                                Reply& reply) {
  if (!resize_.waiting()) return;
  // A resize whose signal has not been taken yet may have moved the lines after the answer
  // was given, or before: the answer tells nothing certain, so ask once more.
  if (size_now && *size_now != size_) {
    size_ = *size_now;
    resize_.resized(ms_of(now_ns));
  }
  const ResizeFollower::Outcome outcome = resize_.answered(static_cast<int>(row), ms_of(now_ns));
  if (outcome.ask_again) {
    ask_cursor_position(reply);
  } else if (!resize_.waiting()) {
    reply.bytes += TerminalSession::lines_pushed(size_.rows, outcome.lines_to_push);
    repaint(reply);
  }
}

void TerminalConversation::ask_cursor_position(Reply& reply) {
  decoder_.expect_cursor_position(true);
  reply.bytes += TerminalSession::kCursorQuestion;
}

void TerminalConversation::repaint(Reply& reply) {
  if (!reply.repaint_at) reply.repaint_at = reply.bytes.size();
}

TerminalConversation::Reply TerminalConversation::advance(std::int64_t now_ns) {
  Reply reply;
  switch (phase_) {
    case Phase::Free:
    case Phase::Ended:
      break;
    case Phase::Starting:
      if (session_.cursor_settled(ms_of(now_ns))) {
        reply.bytes = session_.scrollback_push(size_);
        resize_.parked_at(1);
        phase_ = Phase::Running;
      }
      break;
    case Phase::Running:
      if (const std::optional<std::int64_t> esc_ns = decoder_.deadline_ns();
          esc_ns && now_ns >= *esc_ns) {
        decoder_.expire(decoded_);
        for (const DecodedInput& input : decoded_) take(input, now_ns, std::nullopt, reply);
        decoded_.clear();
      }
      if (const std::optional<std::int64_t> answer_ms = resize_.deadline_ms();
          answer_ms && now_ns >= *answer_ms * kNsPerMs) {
        end_resize(reply);
      }
      break;
    case Phase::EndingResize:
      if (resize_.waiting()) {
        if (now_ns < end_deadline_ns_) break;
        end_resize(reply);
      }
      pop_flags(now_ns, reply);
      break;
    case Phase::Ending:
      if (!session_.answers_outstanding() || now_ns >= end_deadline_ns_) phase_ = Phase::Ended;
      break;
  }
  return reply;
}

void TerminalConversation::end_resize(Reply& reply) {
  // Not answered in time: nothing is pushed, the repaint goes ahead.
  resize_.gave_up();
  decoder_.expect_cursor_position(false);
  repaint(reply);
}

TerminalConversation::Reply TerminalConversation::give_back(std::int64_t now_ns) {
  Reply reply;
  if (phase_ == Phase::Free || phase_ == Phase::Ended) return reply;
  phase_ = Phase::EndingResize;
  if (const std::optional<std::int64_t> answer_ms = resize_.deadline_ms()) {
    // The end waits for the answer owed now, not for one asked again meanwhile.
    end_deadline_ns_ = *answer_ms * kNsPerMs;
  } else {
    pop_flags(now_ns, reply);
  }
  return reply;
}

void TerminalConversation::pop_flags(std::int64_t now_ns, Reply& reply) {
  if (kitty_ == Kitty::Speaks) {
    // Key events the terminal encoded under the pushed flags (the release of the last key,
    // above all) come before the answer to a question asked after the pop: read up to it,
    // so that none of them reaches the shell.
    reply.bytes += kKittyKeyboardFlags.close;
    reply.bytes += TerminalSession::kAttributesQuestion;
    kitty_pushed_ = false;
    session_.asked_attributes();
  }
  end_deadline_ns_ = now_ns + TerminalSession::kLateAnswerMs * kNsPerMs;
  phase_ = session_.answers_outstanding() ? Phase::Ending : Phase::Ended;
}

bool TerminalConversation::awaits_answers() const {
  return phase_ == Phase::Starting || phase_ == Phase::EndingResize || phase_ == Phase::Ending;
}

std::optional<std::int64_t> TerminalConversation::next_deadline_ns() const {
  switch (phase_) {
    case Phase::Starting:
      return session_.cursor_deadline_ms() * kNsPerMs;
    case Phase::Running: {
      const std::optional<std::int64_t> answer_ms = resize_.deadline_ms();
      return earliest(decoder_.deadline_ns(),
                      answer_ms ? std::optional{*answer_ms * kNsPerMs} : std::nullopt);
    }
    case Phase::EndingResize:
    case Phase::Ending:
      return end_deadline_ns_;
    case Phase::Free:
    case Phase::Ended:
      break;
  }
  return std::nullopt;
}

void TerminalConversation::park_cursor(std::string& frame, const VideoMemory& video) {
  if (frame.empty()) return;
  const bool cursor_shown = video.cursor_visible && video.cursor_row >= 0 &&
                            video.cursor_row < std::min(size_.rows, VideoMemory::kRows) &&
                            video.cursor_column >= 0 &&
                            video.cursor_column < std::min(size_.columns, VideoMemory::kColumns);
  if (cursor_shown) {
    resize_.parked_at(video.cursor_row + 1);
  } else {
    frame += kCursorHome;
    resize_.parked_at(1);
  }
}

}  // namespace psr
