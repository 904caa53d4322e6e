// psr in a web page: the program on the browser machine, with the console font the page
// brings along. The page starts it once; reloading the page starts a new game.
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "frame/program.hpp"
#include "machine/web/page.hpp"
#include "machine/web/page_font.hpp"
#include "machine/web/web_machine.hpp"

namespace {

// Any browser that runs WebAssembly is a system far past the oldest the program takes.
constexpr int kBrowserSystemVersion = 5;
// The page's own needs: the pictures, the sound written ahead and the game's few
// kilobytes, asked of the page's memory, which grows on demand.
constexpr std::size_t kPageMemoryNeed = 16u << 20;

bool memory_available(std::size_t bytes) {
  void* block = ::operator new(bytes, std::nothrow);
  ::operator delete(block);
  return block != nullptr;
}

}  // namespace

int main() {
  psr::Result<psr::TextModeFont> font = psr::web::page_font();
  if (!font) {
    std::fprintf(stderr, "psr: the console font cannot be used: %s\n", font.error().c_str());
    psr::web::page::ended();
    return 1;
  }
  psr::SystemFacts facts;
  facts.os_major_version = kBrowserSystemVersion;
  facts.memory_available = memory_available(kPageMemoryNeed);
  // The page has no environment: every setting is at its default.
  facts.write_standard_output = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  psr::web::WebMachine machine(std::move(*font));
  return psr::start_program(machine, facts);
}
