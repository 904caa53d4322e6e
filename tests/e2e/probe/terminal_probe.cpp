// terminal_probe: the terminal machine alone, driven with a crafted display, for the
// end-to-end tests of what the game's own screens never do (a character in every cell,
// the bottom-right one included).
//
// It fills all 80 x 25 cells (row r, column c holds 'A' + (r + c) mod 26, bright white on
// blue; the bottom-right cell holds '#'), waits for keys and shows each key's character
// and scan code in decimal at the start of row 1, and gives the terminal back on 'q'
// with the cursor at row 11, column 1. Exit status 0. On 'g' it shows every code page 437
// glyph instead, byte b at row 2 + b / 64, column 1 + b mod 64.
//
// Four keys crash it from inside, for the tests of those ways out: 'x' throws an
// exception that nothing catches, 's' writes to memory it may not touch, 'o' overflows
// the program thread's stack and 't' that of another thread, one that has an alternate
// signal stack as every thread of the program must.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "machine/posix/alternate_signal_stack.hpp"
#include "machine/terminal_machine/terminal_machine.hpp"

namespace {

// Read at run time, so that the compiler cannot see that the recursion never ends.
volatile int g_first_depth = 1;

// Each call keeps a page of its own frame alive across the next call.
int overflow_stack(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == 0) return 0;
  return overflow_stack(depth + 1) + frame[0];
}

class KeyRecorder final : public psr::KeyboardHandler {
 public:
  void on_key_event(const psr::KeyEvent& event) override {
    last = event;
    last.pressed_at.reset();  // which key, not when
    ++count;
  }
  psr::KeyEvent last{};
  int count = 0;
};

void show(psr::VideoMemory& video, const char* text) {
  for (int column = 0; column < psr::VideoMemory::kColumns && text[column] != '\0'; ++column) {
    video.at(0, column) = {static_cast<std::uint8_t>(text[column]), 0x1F};
  }
}

}  // namespace

int main() {
  psr::TerminalMachine machine;
  machine.take_over();
  KeyRecorder keys;
  machine.set_keyboard_handler(&keys);

  psr::VideoMemory& video = machine.video();
  for (int row = 0; row < psr::VideoMemory::kRows; ++row) {
    for (int column = 0; column < psr::VideoMemory::kColumns; ++column) {
      video.at(row, column) = {static_cast<std::uint8_t>('A' + (row + column) % 26), 0x1F};
    }
  }
  video.at(psr::VideoMemory::kRows - 1, psr::VideoMemory::kColumns - 1).character = '#';
  video.cursor_visible = false;

  int seen = 0;
  // Keys typed while the terminal was taken over came with the handler: looked at first.
  for (;;) {
    if (keys.count == seen) {
      machine.wait_until(psr::kForever);
      continue;
    }
    seen = keys.count;
    if (keys.last == psr::KeyEvent::character('q')) break;
    if (keys.last == psr::KeyEvent::character('g')) {
      for (int byte = 0; byte < 256; ++byte) {
        video.at(1 + byte / 64, byte % 64) = {static_cast<std::uint8_t>(byte), 0x1F};
      }
      continue;
    }
    if (keys.last == psr::KeyEvent::character('x'))
      throw std::runtime_error("probe asked to throw");
    if (keys.last == psr::KeyEvent::character('s')) {
      const auto page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
      void* page = mmap(nullptr, page_size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile char*>(page) = 1;
    }
    if (keys.last == psr::KeyEvent::character('o')) overflow_stack(g_first_depth);
    if (keys.last == psr::KeyEvent::character('t')) {
      std::thread([] {
        const psr::posix::AlternateSignalStack signal_stack;
        overflow_stack(g_first_depth);
      }).join();
    }
    char line[32];
    std::snprintf(line, sizeof line, "key %3d %3d ", keys.last.char_code, keys.last.scan_code);
    show(video, line);
  }
  video.cursor_row = 10;
  video.cursor_column = 0;
  machine.set_keyboard_handler(nullptr);
  machine.present();
  machine.give_back();
  return 0;
}
