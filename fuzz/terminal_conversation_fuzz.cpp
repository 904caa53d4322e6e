// Fuzz target: the conversation with a terminal that sends anything at any time, resized,
// stopped and continued at any point. Beyond what the sanitizers catch, it checks what the
// machine around it relies on:
//  - a deadline named is never in the past once advance() has run at it twice (else the
//    machine would wake at once, over and over);
//  - the start's wait ends by the cursor question's deadline, and the end's by the resize
//    answer's and the late answer's bounds, whatever the terminal sends or leaves unsent;
//  - a repaint lies within the bytes of its reply, and no more keys come than bytes;
//  - nothing is drawn while a resize's answer is awaited, and an answer is never awaited
//    past its deadline.
// Each step takes a byte: its low 2 bits say what happens (the terminal sends the next few
// bytes, the time moves on, a resize, a stop and continue), the rest how many or how long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "machine/terminal/terminal_conversation.hpp"

namespace {

constexpr std::int64_t kMs = 1'000'000;

void check(bool condition) {
  if (!condition) std::abort();
}

// The replies of one input, checked as they come: no more keys than bytes fed so far.
struct Replies {
  std::size_t keys = 0;
  std::size_t bytes_fed = 0;

  void check(const psr::TerminalConversation::Reply& reply) {
    ::check(!reply.repaint_at || *reply.repaint_at <= reply.bytes.size());
    keys += reply.keys.size();
    ::check(keys <= bytes_fed);
  }
};

// Advances to `now_ns` and checks that what is due then is done by a second advance at
// the latest (a change of phase may leave a deadline of the new phase already due).
void advance(psr::TerminalConversation& conversation, std::int64_t now_ns, Replies& replies) {
  replies.check(conversation.advance(now_ns));
  std::optional<std::int64_t> deadline = conversation.next_deadline_ns();
  if (deadline && *deadline <= now_ns) {
    replies.check(conversation.advance(now_ns));
    deadline = conversation.next_deadline_ns();
    check(!deadline || *deadline > now_ns);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  Replies replies;
  psr::TerminalConversation conversation(psr::keys::TerminalKeys::Xterm, std::nullopt, nullptr);
  std::int64_t now_ns = 1000 * kMs;
  replies.check(conversation.take_over(now_ns, {80, 25}));
  const std::int64_t start_ns = now_ns;

  std::size_t at = 0;
  // Runs the steps while `running` holds: bytes sent, time passing, resizes, a stop.
  const auto run = [&](auto running) {
    while (at < input.size() && running()) {
      const std::uint8_t step = input[at++];
      const std::size_t amount = step >> 2;
      switch (step & 3) {
        case 0: {
          const std::span<const std::uint8_t> bytes =
              input.subspan(at, std::min(amount + 1, input.size() - at));
          at += bytes.size();
          const std::size_t most = conversation.reads_byte_by_byte() ? 1 : bytes.size();
          for (std::size_t from = 0; from < bytes.size(); from += most) {
            const std::span<const std::uint8_t> read =
                bytes.subspan(from, std::min(most, bytes.size() - from));
            replies.bytes_fed += read.size();
            replies.check(conversation.feed(read, now_ns, psr::TerminalSize{80, 25}));
            advance(conversation, now_ns, replies);
          }
          break;
        }
        case 1:
          now_ns += static_cast<std::int64_t>(amount) * 5 * kMs;
          if (const std::optional<std::int64_t> deadline = conversation.next_deadline_ns()) {
            if (*deadline < now_ns) advance(conversation, *deadline, replies);
          }
          advance(conversation, now_ns, replies);
          break;
        case 2: {
          const psr::TerminalSize size{40 + static_cast<int>(amount),
                                       20 + static_cast<int>(amount)};
          const psr::TerminalSignals due = conversation.signalled({.resized = true}, size);
          if (due.any()) replies.check(conversation.shown_at(now_ns, size, due.resized));
          break;
        }
        case 3: {
          const psr::TerminalSignals due = conversation.signalled({.stop = true}, std::nullopt);
          if (due.stop) {
            conversation.given_back_for_stop();
            replies.check(conversation.taken_again((amount & 1) != 0));
            replies.check(conversation.shown_at(now_ns, {80, 25}, due.resized));
          }
          break;
        }
      }
      check(conversation.may_draw() || conversation.next_deadline_ns().has_value());
    }
  };

  run([&] { return conversation.awaits_answers(); });
  if (conversation.awaits_answers()) {
    advance(conversation, start_ns + psr::TerminalSession::kCursorAnswerMs * kMs, replies);
    now_ns = start_ns + psr::TerminalSession::kCursorAnswerMs * kMs;
  }
  check(!conversation.awaits_answers());
  run([&] { return at < input.size() / 2; });

  replies.check(conversation.give_back(now_ns));
  const std::int64_t end_ns = now_ns;
  run([&] { return conversation.awaits_answers(); });
  const std::int64_t bound_ns =
      end_ns + (psr::ResizeFollower::kAnswerMs + psr::TerminalSession::kLateAnswerMs) * kMs;
  while (conversation.awaits_answers()) {
    const std::optional<std::int64_t> deadline = conversation.next_deadline_ns();
    check(deadline.has_value() && *deadline <= bound_ns);
    now_ns = std::max(now_ns, *deadline);
    advance(conversation, now_ns, replies);
  }
  return 0;
}
