// Keys of the window as the PC keyboard gives them: whole sequences of SDL's key-downs and
// texts against the key events the keyboard sees.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "machine/window/window_keys.hpp"

namespace psr {
namespace {

// Plays sequences of key-downs, texts and flushes through WindowKeys and compares the KeyEvents
// that come out, in order. A key-down that may type something cannot be settled at once: the text
// that follows it, the next key-down or a flush decides what it gives. translate therefore uses a
// fresh WindowKeys for each sequence and ends with a flush, so that nothing is left waiting. The
// table then pairs each sequence with the exact events expected.
struct Down {
  // The key's place on the keyboard, which gives the PC scan code whatever the layout.
  SDL_Scancode scancode;
  // The layout's meaning of the key, which can differ from its place: the German z has the
  // scancode of the US y.
  SDL_Keycode keycode;
  // The modifiers held at this key-down. They are stated on each input, so a case can use Ctrl
  // without first pressing it.
  std::uint16_t modifiers = KMOD_NONE;
};
struct Text {
  // May take several bytes for one character: "ä" is two bytes here and is expected as the single
  // code page byte 0x84.
  std::string utf8;
};
// Ends the wait for a text, as when a dead key has typed nothing.
struct Flush {};
using Input = std::variant<Down, Text, Flush>;

std::vector<KeyEvent> translate(const std::vector<Input>& inputs) {
  WindowKeys keys;
  std::vector<KeyEvent> out;
  for (const Input& input : inputs) {
    // get_if gives null when the variant holds another type, so the last branch is reached only by
    // a Flush.
    if (const auto* down = std::get_if<Down>(&input)) {
      keys.key_down(down->scancode, down->keycode, down->modifiers, out);
    } else if (const auto* text = std::get_if<Text>(&input)) {
      keys.text(text->utf8, out);
    } else {
      keys.flush(out);
    }
  }
  // Settles a key-down still waiting at the end: right Alt with Q and no text becomes Alt+Q only
  // here. After a sequence that ends in its own Flush, this second one must add nothing.
  keys.flush(out);
  return out;
}

KeyEvent key(std::uint8_t char_code, std::uint8_t scan_code) {
  return {KeyEvent::Kind::Key, char_code, scan_code, {}};
}
// A press that the keyboard notices but that carries no code, as from Shift alone or a dead key.
constexpr KeyEvent kDown = KeyEvent::press_only();
constexpr KeyEvent kBreak = KeyEvent::ctrl_break();

constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
// Right Alt is kept apart from left Alt because it may be AltGr, which only the text can tell.
constexpr std::uint16_t kAltGr = KMOD_RALT;
constexpr std::uint16_t kNum = KMOD_NUM;

TEST(WindowKeys, SequencesGiveThePcCodes) {
  struct Case {
    const char* what;
    std::vector<Input> inputs;
    // An empty list means that the sequence must give no event at all, not even a bare press.
    std::vector<KeyEvent> want;
  };
  // Letter and scan code come from different sources: Ctrl with the German z gives 26, for the
  // 26th letter, with 0x15 for the key's place. Right Alt with Q waits for its text: "@" gives
  // that character, while "q" or nothing gives the Alt code 16. Ctrl and keypad keys are settled
  // by the key-down, so the text after them is dropped, or a keypad 1 would be typed twice. Shift
  // undoes Num Lock, turning keypad 3 into the cursor code 81.
  const Case cases[] = {
      {"a letter with its text", {Down{SDL_SCANCODE_A, SDLK_a}, Text{"a"}}, {key('a', 0x1E)}},
      {"Shift with a letter: the text decides",
       {Down{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT}, Down{SDL_SCANCODE_Y, SDLK_y, kShift}, Text{"Y"}},
       {kDown, key('Y', 0x15)}},
      {"the layout's ä at its place",
       {Down{SDL_SCANCODE_APOSTROPHE, 0xE4}, Text{"ä"}},
       {key(0x84, 0x28)}},
      {"a German layout's z at the US y place",
       {Down{SDL_SCANCODE_Y, SDLK_z}, Text{"z"}},
       {key('z', 0x15)}},
      {"text with no code page byte: only the key-down",
       {Down{SDL_SCANCODE_E, SDLK_e}, Text{"€"}},
       {kDown}},
      {"a dead key types nothing", {Down{SDL_SCANCODE_EQUALS, SDLK_EQUALS}, Flush{}}, {kDown}},
      {"held key repeats",
       {Down{SDL_SCANCODE_P, SDLK_p}, Text{"p"}, Down{SDL_SCANCODE_P, SDLK_p}, Text{"p"}},
       {key('p', 0x19), key('p', 0x19)}},
      {"the next key ends the wait for text",
       {Down{SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE}, Down{SDL_SCANCODE_Q, SDLK_q}, Text{"q"}},
       {kDown, key('q', 0x10)}},
      {"space", {Down{SDL_SCANCODE_SPACE, SDLK_SPACE}, Text{" "}}, {key(' ', 0x39)}},
      {"Esc, Enter, Tab, Backspace",
       {Down{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}, Down{SDL_SCANCODE_RETURN, SDLK_RETURN},
        Down{SDL_SCANCODE_TAB, SDLK_TAB}, Down{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE}},
       {key(27, 0x01), key(13, 0x1C), key(9, 0x0F), key(8, 0x0E)}},
      {"cursor and function keys",
       {Down{SDL_SCANCODE_UP, SDLK_UP}, Down{SDL_SCANCODE_F11, SDLK_F11},
        Down{SDL_SCANCODE_F1, SDLK_F1, kShift}, Down{SDL_SCANCODE_F10, SDLK_F10, kAlt},
        Down{SDL_SCANCODE_LEFT, SDLK_LEFT, kCtrl}},
       {KeyEvent::extended(72), KeyEvent::extended(133), KeyEvent::extended(84),
        KeyEvent::extended(113), KeyEvent::extended(115)}},
      {"Ctrl with a letter: its control code, the text dropped",
       {Down{SDL_SCANCODE_C, SDLK_c, kCtrl}, Text{"c"}},
       {key(3, 0x2E)}},
      {"Ctrl takes the layout's letter", {Down{SDL_SCANCODE_Y, SDLK_z, kCtrl}}, {key(26, 0x15)}},
      {"Ctrl with a key the BIOS has no code for",
       {Down{SDL_SCANCODE_1, SDLK_1, kCtrl}, Text{"1"}},
       {kDown}},
      {"Alt with a letter and a digit",
       {Down{SDL_SCANCODE_X, SDLK_x, kAlt}, Text{"x"}, Down{SDL_SCANCODE_2, SDLK_2, kAlt}},
       {KeyEvent::extended(45), KeyEvent::extended(121)}},
      {"right Alt typing its own character is AltGr",
       {Down{SDL_SCANCODE_Q, SDLK_q, kAltGr}, Text{"@"}},
       {key('@', 0x10)}},
      {"right Alt typing the plain letter is Alt",
       {Down{SDL_SCANCODE_Q, SDLK_q, kAltGr}, Text{"q"}},
       {KeyEvent::extended(16)}},
      {"right Alt typing nothing is Alt",
       {Down{SDL_SCANCODE_Q, SDLK_q, kAltGr}},
       {KeyEvent::extended(16)}},
      {"Shift, Ctrl, Alt, Caps Lock alone",
       {Down{SDL_SCANCODE_RSHIFT, SDLK_RSHIFT}, Down{SDL_SCANCODE_LCTRL, SDLK_LCTRL},
        Down{SDL_SCANCODE_LALT, SDLK_LALT}, Down{SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK}},
       {kDown, kDown, kDown, kDown}},
      {"Ctrl+Break three ways",
       {Down{SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl},
        Down{SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kCtrl},
        Down{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl}},
       {kBreak, kBreak, kBreak}},
      {"Pause and Scroll Lock alone, and Ctrl+Shift+Pause",
       {Down{SDL_SCANCODE_PAUSE, SDLK_PAUSE}, Down{SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK},
        Down{SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl | kShift}},
       {kDown, kDown, kDown}},
      {"Ctrl+Break needs Ctrl alone: with Alt, Alt decides; with Shift, nothing",
       {Down{SDL_SCANCODE_PAUSE, SDLK_PAUSE, kCtrl | kAlt},
        Down{SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, kCtrl | kAlt},
        Down{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl | kAlt},
        Down{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl | kAltGr},
        Down{SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, kCtrl | kShift}},
       {kDown, kDown, KeyEvent::extended(43), KeyEvent::extended(43), kDown}},
      {"keypad with Num Lock: digits, the text dropped",
       {Down{SDL_SCANCODE_KP_1, SDLK_KP_1, kNum}, Text{"1"},
        Down{SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kNum}, Text{"."}},
       {key('1', 0x4F), key('.', 0x53)}},
      {"keypad without Num Lock, or with Shift: cursor keys",
       {Down{SDL_SCANCODE_KP_8, SDLK_KP_8}, Down{SDL_SCANCODE_KP_3, SDLK_KP_3, kNum | kShift},
        Down{SDL_SCANCODE_KP_5, SDLK_KP_5}, Down{SDL_SCANCODE_KP_7, SDLK_KP_7, kCtrl}},
       {KeyEvent::extended(72), KeyEvent::extended(81), KeyEvent::extended(0x4C),
        KeyEvent::extended(119)}},
      {"keypad Enter, / and *",
       {Down{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER},
        Down{SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, kNum}, Text{"/"},
        Down{SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY}, Text{"*"}},
       {key(13, 0xE0), key('/', 0xE0), key('*', 0x37)}},
      {"a key the PC does not have", {Down{SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP}}, {}},
      {"composed text with no key of its own", {Text{"é"}}, {KeyEvent::character(0x82)}},
  };
  for (const Case& c : cases) {
    // Whole lists are compared, so an extra, missing or reordered event fails the case.
    EXPECT_EQ(translate(c.inputs), c.want) << c.what;
  }
}

}  // namespace
}  // namespace psr
