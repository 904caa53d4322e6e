#pragma once
// What the signal handlers told of the terminal since it was last asked: resized, asked to
// stop (SIGTSTP, or SIGTTIN or SIGTTOU sent from outside), continued. Pure.
//
// Within one report the order of a stop request and a continue tells nothing: two signals
// that come within microseconds have their handlers run in the reverse order. A later
// report's continue does come after an earlier report's stop request (one thread runs the
// handlers and reads the reports).
namespace psr {

struct TerminalSignals {
  bool resized = false;    // SIGWINCH
  bool stop = false;       // SIGTSTP, SIGTTIN or SIGTTOU
  bool continued = false;  // SIGCONT

  bool any() const noexcept { return resized || stop || continued; }

  // These, then `later`: a continue cancels an earlier stop request, as the system's own
  // continue does; a stop request together with a continue is still one.
  void then(const TerminalSignals& later) noexcept {
    resized = resized || later.resized;
    stop = later.stop || (stop && !later.continued);
    continued = continued || later.continued;
  }
};

}  // namespace psr
