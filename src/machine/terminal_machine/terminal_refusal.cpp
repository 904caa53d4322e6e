/*
 * Gives the first reason that applies: streams that are not terminals, then TERM unset or empty,
 * then the name "dumb"; no value means the game can run.
 */
#include "machine/terminal_machine/terminal_refusal.hpp"

#include "machine/posix/terminal_description.hpp"
#include "machine/terminal_machine/terminal_machine.hpp"

namespace psr {

bool term_places_cursor(std::optional<std::string_view> term) {
  return term && !term->empty() && *term != "dumb";
}

std::optional<std::string_view> terminal_refusal() {
  if (!terminal_attached()) return "psr: standard input and output must be a terminal\n";
  const std::optional<std::string_view> term = posix::terminal_name();
  if (!term || term->empty()) {
    return "psr: TERM is not set: the game needs a terminal that can place its cursor\n";
  }
  // TERM is set and non-empty by now, so only "dumb" fails here.
  if (!term_places_cursor(term)) {
    return "psr: a dumb terminal cannot show the game: it needs one that places its cursor\n";
  }
  return std::nullopt;
}

}  // namespace psr
