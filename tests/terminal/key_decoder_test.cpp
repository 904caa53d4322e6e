/*
 * Drives KeyDecoder with the bytes terminals send and checks the PC key codes, the presses without
 * a code and the terminal answers it gives back. One table of named sequences serves four tests,
 * which feed it whole, split in two, a byte at a time and joined into one stream, through a helper
 * that makes a new decoder for each call. The timing tests hold a decoder themselves and pass it
 * made-up instants, calling feed() for a read and expire() where the wait for more bytes is over,
 * so they neither sleep nor read a clock. The rest cover length limits, sequences whose meaning
 * depends on the terminal, 8-bit character sets and random bytes.
 */
#include "machine/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace psr {

// GoogleTest finds this by argument-dependent lookup when a comparison of inputs fails, and then
// prints each element of the vector through it. It has to stand in psr itself: inside the unnamed
// namespace below, that lookup would pass it by and the failure would show raw bytes instead.
static void PrintTo(const DecodedInput& input, std::ostream* os) {
  // Two switches in a row: the answers of the terminal print and return here, and Kind::Key alone
  // breaks out to the second switch, which tells the kinds of key apart. Neither has a default, so
  // a compiler that warns about unhandled enumerators can point here when one is added.
  switch (input.kind) {
    case DecodedInput::Kind::KittyKeyboardFlags:
      *os << "KittyKeyboardFlags";
      return;
    case DecodedInput::Kind::PrimaryDeviceAttributes:
      *os << "PrimaryDeviceAttributes";
      return;
    // Both kinds carry their two numbers in report, so they print alike; a mismatch between these
    // two kinds with equal numbers would show the same text on both sides.
    case DecodedInput::Kind::CursorPosition:
    case DecodedInput::Kind::ModeReport:
      *os << "report(" << input.report.first << "," << input.report.second << ")";
      return;
    case DecodedInput::Kind::Key:
      break;
  }
  switch (input.key.kind) {
    case KeyEvent::Kind::PressOnly:
      *os << "press_only";
      return;
    case KeyEvent::Kind::Break:
      *os << "ctrl_break";
      return;
    // The int{} matters for the output: a std::uint8_t sent to a stream comes out as a character,
    // so code 13 would print as a carriage return and not as the number.
    case KeyEvent::Kind::Key:
      *os << "key(" << int{input.key.char_code} << "," << int{input.key.scan_code} << ")";
      return;
    case KeyEvent::Kind::Composed:
      *os << "composed(" << int{input.key.char_code} << ")";
      return;
  }
}

namespace {

using Inputs = std::vector<DecodedInput>;

// A key with a character code, in code page 437: chr(0x84) is a umlaut, chr(13) is Enter. No
// arrival time is given, which is why decode() sets the times of its results to 0 before they are
// compared.
DecodedInput chr(std::uint8_t code) {
  return {DecodedInput::Kind::Key, KeyEvent::character(code)};
}
// A key without a character, known by the PC's extended code: ext(72) is Up, ext(59) is F1. Alt
// with a letter is of this kind too, so Alt+a is ext(30) and not a form of chr('a').
DecodedInput ext(std::uint8_t scan) {
  return {DecodedInput::Kind::Key, KeyEvent::extended(scan)};
}
// Ctrl+Break has a kind of its own and no code, so a row that wants it cannot be met by a key that
// merely has code 3, as Ctrl+C does.
const DecodedInput kBreak{DecodedInput::Kind::Key, KeyEvent::ctrl_break()};
// Stands for a press that the program should notice although the PC has no code for it, such as
// the euro sign or Alt+!. It differs from an empty result, which means that the bytes were dropped
// and no press is reported.
const DecodedInput kPressOnly{DecodedInput::Kind::Key, KeyEvent::press_only()};
// An answer has no key, hence the empty braces. The rows for flags 27 and flags 0 both want this
// same value, so the number in the answer makes no difference to the comparison.
const DecodedInput kKittyFlags{DecodedInput::Kind::KittyKeyboardFlags, {}};
const DecodedInput kAttributes{DecodedInput::Kind::PrimaryDeviceAttributes, {}};

// Calls may be nested: esc(csi("A")) is Esc Esc [ A, the Alt prefix form of Up, and esc("") is a
// lone Esc. A zero byte has to be passed as std::string(1, '\0'), because a view made from a
// literal ends at the first zero and the byte would be lost.
std::string esc(std::string_view rest) {
  return "\x1b" + std::string(rest);
}
// The 7-bit introducer, Esc and [, so csi("1;5A") is six bytes. The split tests depend on that:
// between the two bytes of the introducer a read can end on what looks like a lone Esc.
std::string csi(std::string_view rest) {
  return "\x1b[" + std::string(rest);
}
// The same letter may mean another key after this introducer than after CSI: ss3("a") is Ctrl+Up
// in rxvt and csi("a") is Shift+Up.
std::string ss3(std::string_view rest) {
  return "\x1bO" + std::string(rest);
}

// The span only borrows the text. Passing a temporary, as in as_bytes("a" + csi("A")), works
// because the string lives until the end of the full expression, which includes the feed() call; a
// span kept in a variable would dangle.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Milliseconds to the nanoseconds the decoder counts in: ms(50) is 50,000,000. The 64-bit type is
// needed, as 32 bits would overflow from ms(2148) on.
constexpr std::int64_t ms(std::int64_t count) {
  return count * 1'000'000;
}

// Feeds the chunks one read after another, then lets the Esc timeout pass. When each key
// arrived is left out, for the tests of that below.
Inputs decode(const std::vector<std::string>& chunks,
              keys::TerminalKeys terminal = keys::TerminalKeys::Xterm,
              std::optional<KeyDecoder::EightBitCharacters> eight_bit = std::nullopt) {
  // A new decoder for each call, so that a sequence left unfinished by one case cannot change how
  // the next one is read.
  KeyDecoder decoder(terminal, eight_bit);
  Inputs out;
  std::int64_t now_ns = 0;
  // The reads are one nanosecond apart, far less than the 50 ms the decoder waits, so a chunk that
  // ends in the middle of a sequence is continued by the next chunk. expire() must not be called
  // inside this loop, or a split after the first byte would give Esc and then loose characters.
  for (const std::string& chunk : chunks) decoder.feed(as_bytes(chunk), now_ns++, out);
  // Settles what is still pending once the bytes have run out: a lone Esc becomes chr(27) and Esc
  // ] becomes Alt+], while a sequence cut short such as CSI 1;5 gives nothing. Without this call
  // those rows would lack their keys.
  decoder.expire(out);
  // The arrival time depends on how the bytes were cut into chunks, and the same wanted list has
  // to match for each way of cutting them.
  for (DecodedInput& input : out) input.first_byte_ns = 0;
  return out;
}

// When each key's first byte was read, in milliseconds.
std::vector<std::int64_t> arrivals(const Inputs& inputs) {
  std::vector<std::int64_t> result;
  // The division drops what is below a millisecond. The tests that use this feed at whole
  // milliseconds, so nothing is lost: a first byte read at ms(1000) comes out as 1000.
  for (const DecodedInput& input : inputs) result.push_back(input.first_byte_ns / ms(1));
  return result;
}

// One row of the table: what to call it in a failure, the bytes as the terminal sends them, and
// the inputs wanted from them in order. An empty list wants the bytes taken in without a result.
struct Case {
  const char* name;
  // A std::string keeps its length, so the rows with a zero byte work. Where the character after a
  // hex escape is itself a hex digit, the rows break the literal in two: "\x80" "a" is two bytes,
  // but "\x80a" would be read as one escape that does not fit in a char.
  std::string bytes;
  Inputs want;
};

// clang-format off
const std::vector<Case>& cases() {
  // In a field such as 1;5 the second number is 1 plus the modifier bits: Shift 1, Alt 2, Ctrl 4,
  // Caps Lock 64, Num Lock 128. So 5 is Ctrl, 7 is Ctrl with Alt, and 69 is Ctrl with Caps Lock
  // on, which still makes Ctrl+Pause a break. A number after a colon there is the event: 1 press,
  // 2 repeat, 3 release, and a release gives nothing. The wanted codes of F1 to F10 run in tens:
  // from 59 plain, 84 with Shift, 94 with Ctrl and 104 with Alt, so Ctrl+F3 is 96.
  static const std::vector<Case> table = {
      // Characters: ASCII, and UTF-8 of what code page 437 has; any other character is a
      // press with no code.
      {"a", "a", {chr('a')}},
      {"A", "A", {chr('A')}},
      {"tilde", "~", {chr('~')}},
      {"space", " ", {chr(' ')}},
      {"two keys", "ps", {chr('p'), chr('s')}},
      {"a umlaut", "\xc3\xa4", {chr(0x84)}},
      {"e acute", "\xc3\xa9", {chr(0x82)}},
      {"sharp s", "\xc3\x9f", {chr(0xE1)}},
      {"sigma", "\xce\xa3", {chr(0xE4)}},
      {"no-break space", "\xc2\xa0", {chr(0xFF)}},
      {"a acute (xterm's Alt+a)", "\xc3\xa1", {chr(0xA0)}},
      {"euro: not in cp437", "\xe2\x82\xac", {kPressOnly}},
      {"Cyrillic de: not in cp437", "\xd0\xb4", {kPressOnly}},
      {"eth (xterm's Alt+p): not in cp437", "\xc3\xb0", {kPressOnly}},
      {"emoji: not in cp437", "\xf0\x9f\x98\x80" "x", {kPressOnly, chr('x')}},
      {"stray continuation", "\x80" "a", {chr('a')}},
      {"cut short", "\xc3" "x", {chr('x')}},
      {"incomplete at the end", "\xe2\x82", {}},
      {"overlong", "\xe0\x80\xaf" "a", {chr('a')}},
      {"surrogate", "\xed\xa0\x80", {}},
      {"invalid lead byte", "\xff\xc0" "a", {chr('a')}},

      // Control bytes.
      {"Enter", "\r", {chr(13)}},
      {"Tab", "\t", {chr(9)}},
      {"Backspace as 8", "\x08", {chr(8)}},
      {"Backspace as 127", "\x7f", {chr(8)}},
      {"Ctrl+C", "\x03", {chr(3)}},
      {"Ctrl+Q", "\x11", {chr(17)}},
      {"Ctrl+S", "\x13", {chr(19)}},
      {"Ctrl+Z", "\x1a", {chr(26)}},
      {"Ctrl+J", "\n", {chr(10)}},
      {"Ctrl+\\ is Ctrl+Break", "\x1c", {kBreak}},
      {"Ctrl+]", "\x1d", {chr(29)}},
      {"Ctrl+^", "\x1e", {chr(30)}},
      {"Ctrl+_", "\x1f", {chr(31)}},
      {"NUL is Ctrl+2", std::string(1, '\0'), {ext(3)}},
      {"lone Esc", "\x1b", {chr(27)}},

      // Alt as an Esc prefix.
      {"Alt+a", esc("a"), {ext(30)}},
      {"Alt+Shift+a", esc("A"), {ext(30)}},
      {"Alt+q", esc("q"), {ext(16)}},
      {"Alt+m", esc("m"), {ext(50)}},
      {"Alt+z", esc("z"), {ext(44)}},
      {"Alt+1", esc("1"), {ext(120)}},
      {"Alt+0", esc("0"), {ext(129)}},
      {"Alt+-", esc("-"), {ext(130)}},
      {"Alt+=", esc("="), {ext(131)}},
      {"Alt+Esc", esc("\x1b"), {ext(1)}},
      {"Alt+Backspace 127", esc("\x7f"), {ext(14)}},
      {"Alt+Backspace 8", esc("\x08"), {ext(14)}},
      {"Alt+Enter", esc("\r"), {ext(28)}},
      {"Alt+Tab", esc("\t"), {ext(165)}},
      {"Alt+[", esc("["), {ext(26)}},
      {"Alt+]", esc("]"), {ext(27)}},
      {"Alt+;", esc(";"), {ext(39)}},
      {"Alt+'", esc("'"), {ext(40)}},
      {"Alt+`", esc("`"), {ext(41)}},
      {"Alt+\\", esc("\\"), {ext(43)}},
      {"Alt+,", esc(","), {ext(51)}},
      {"Alt+.", esc("."), {ext(52)}},
      {"Alt+/", esc("/"), {ext(53)}},
      {"Alt+O", esc("O"), {ext(24)}},
      {"Alt+Space", esc(" "), {chr(' ')}},
      {"Alt+Shift+1 (Alt+!) has no code", esc("!") + "x", {kPressOnly, chr('x')}},
      {"Alt+a umlaut has no code", esc("\xc3\xa4") + "x", {kPressOnly, chr('x')}},
      {"Alt+e acute has no code", esc("\xc3\xa9"), {kPressOnly}},
      {"Alt+euro has no code", esc("\xe2\x82\xac"), {kPressOnly}},
      {"Alt+Ctrl+A has no code", esc("\x01") + "x", {kPressOnly, chr('x')}},
      {"Alt+Ctrl+2 has no code", esc(std::string(1, '\0')), {kPressOnly}},
      {"Alt+] alone", esc("]"), {ext(27)}},
      {"Alt+Shift+p alone", esc("P"), {ext(25)}},
      {"Alt+Shift+x alone", esc("X"), {ext(45)}},
      {"Alt+^ alone has no code", esc("^"), {kPressOnly}},
      {"Alt+_ alone has no code", esc("_"), {kPressOnly}},
      {"Alt+[ then Ctrl+C", esc("[\x03"), {ext(26), chr(3)}},
      {"Alt+O then Enter", esc("O\r"), {ext(24), chr(13)}},

      // xterm, VT100: CSI and SS3 (cursor key application mode).
      {"Up", csi("A"), {ext(72)}},
      {"Down", csi("B"), {ext(80)}},
      {"Right", csi("C"), {ext(77)}},
      {"Left", csi("D"), {ext(75)}},
      {"Home", csi("H"), {ext(71)}},
      {"End", csi("F"), {ext(79)}},
      {"SS3 Up", ss3("A"), {ext(72)}},
      {"SS3 Left", ss3("D"), {ext(75)}},
      {"SS3 Home", ss3("H"), {ext(71)}},
      {"SS3 End", ss3("F"), {ext(79)}},
      {"F1", ss3("P"), {ext(59)}},
      {"F2", ss3("Q"), {ext(60)}},
      {"F3", ss3("R"), {ext(61)}},
      {"F4", ss3("S"), {ext(62)}},
      {"F5", csi("15~"), {ext(63)}},
      {"F6", csi("17~"), {ext(64)}},
      {"F7", csi("18~"), {ext(65)}},
      {"F8", csi("19~"), {ext(66)}},
      {"F9", csi("20~"), {ext(67)}},
      {"F10", csi("21~"), {ext(68)}},
      {"F11", csi("23~"), {ext(133)}},
      {"F12", csi("24~"), {ext(134)}},
      {"Insert", csi("2~"), {ext(82)}},
      {"Delete", csi("3~"), {ext(83)}},
      {"PgUp", csi("5~"), {ext(73)}},
      {"PgDn", csi("6~"), {ext(81)}},
      {"Shift+Tab", csi("Z"), {ext(15)}},
      {"Shift+Up", csi("1;2A"), {ext(72)}},
      {"Shift+End", csi("1;2F"), {ext(79)}},
      {"Shift+Delete", csi("3;2~"), {ext(83)}},
      {"Ctrl+Up", csi("1;5A"), {ext(141)}},
      {"Ctrl+Down", csi("1;5B"), {ext(145)}},
      {"Ctrl+Right", csi("1;5C"), {ext(116)}},
      {"Ctrl+Left", csi("1;5D"), {ext(115)}},
      {"Ctrl+Home", csi("1;5H"), {ext(119)}},
      {"Ctrl+End", csi("1;5F"), {ext(117)}},
      {"Ctrl+PgUp", csi("5;5~"), {ext(132)}},
      {"Ctrl+PgDn", csi("6;5~"), {ext(118)}},
      {"Ctrl+Insert", csi("2;5~"), {ext(146)}},
      {"Ctrl+Delete", csi("3;5~"), {ext(147)}},
      {"Ctrl+Shift+Up: Ctrl decides", csi("1;6A"), {ext(141)}},
      {"Alt+Up", csi("1;3A"), {ext(152)}},
      {"Alt+Down", csi("1;3B"), {ext(160)}},
      {"Alt+Right", csi("1;3C"), {ext(157)}},
      {"Alt+Left", csi("1;3D"), {ext(155)}},
      {"Alt+Home", csi("1;3H"), {ext(151)}},
      {"Alt+End", csi("1;3F"), {ext(159)}},
      {"Alt+PgUp", csi("5;3~"), {ext(153)}},
      {"Alt+PgDn", csi("6;3~"), {ext(161)}},
      {"Alt+Insert", csi("2;3~"), {ext(162)}},
      {"Alt+Delete", csi("3;3~"), {ext(163)}},
      {"Ctrl+Alt+Up: Alt decides", csi("1;7A"), {ext(152)}},
      {"Shift+F1", csi("1;2P"), {ext(84)}},
      {"Shift+F2", csi("1;2Q"), {ext(85)}},
      {"Shift+F3", csi("1;2R"), {ext(86)}},
      {"Shift+F4", csi("1;2S"), {ext(87)}},
      {"Shift+F5", csi("15;2~"), {ext(88)}},
      {"Shift+F10", csi("21;2~"), {ext(93)}},
      {"Ctrl+F1", csi("1;5P"), {ext(94)}},
      {"Ctrl+F10", csi("21;5~"), {ext(103)}},
      {"Alt+F1", csi("1;3P"), {ext(104)}},
      {"Alt+F10", csi("21;3~"), {ext(113)}},
      {"Shift+F11", csi("23;2~"), {ext(135)}},
      {"Shift+F12", csi("24;2~"), {ext(136)}},
      {"Ctrl+F11", csi("23;5~"), {ext(137)}},
      {"Ctrl+F12", csi("24;5~"), {ext(138)}},
      {"Alt+F11", csi("23;3~"), {ext(139)}},
      {"Alt+F12", csi("24;3~"), {ext(140)}},
      {"SS3 with modifier: Ctrl+F1", ss3("5P"), {ext(94)}},
      {"SS3 with modifier: Shift+F2", ss3("2Q"), {ext(85)}},
      {"SS3 1;m: Ctrl+F3", ss3("1;5R"), {ext(96)}},
      {"keypad Enter", ss3("M"), {chr(13)}},
      {"keypad 0", ss3("p"), {chr('0')}},
      {"keypad 9", ss3("y"), {chr('9')}},
      {"keypad +", ss3("k"), {chr('+')}},
      {"keypad *", ss3("j"), {chr('*')}},
      {"keypad 5, Num Lock off", csi("E"), {ext(76)}},
      {"SS3 keypad 5, Num Lock off", ss3("E"), {ext(76)}},
      {"Shift+keypad 5, Num Lock on: no digit", csi("1;2E"), {ext(76)}},
      {"Ctrl+keypad 5, Num Lock off", csi("1;5E"), {ext(143)}},
      {"Alt+keypad 5, Num Lock off: no code", csi("1;3E"), {kPressOnly}},
      {"Help: no PC key", csi("28~"), {kPressOnly}},
      {"Menu: no PC key", csi("29~"), {kPressOnly}},
      {"Shift+Menu: no PC key", csi("29;2~"), {kPressOnly}},

      // VT220 and the Linux console.
      {"VT220 Home", csi("1~"), {ext(71)}},
      {"VT220 End", csi("4~"), {ext(79)}},
      {"Linux F1", csi("[A"), {ext(59)}},
      {"Linux F2", csi("[B"), {ext(60)}},
      {"Linux F3", csi("[C"), {ext(61)}},
      {"Linux F4", csi("[D"), {ext(62)}},
      {"Linux F5", csi("[E"), {ext(63)}},
      {"Linux Shift+F3", csi("25~"), {ext(86)}},
      {"Linux Shift+F10", csi("34~"), {ext(93)}},
      {"Linux: unknown CSI [ letter", csi("[Z") + "x", {chr('x')}},
      {"Linux keypad 5, Num Lock off", csi("G"), {ext(76)}},

      // rxvt.
      {"rxvt Home", csi("7~"), {ext(71)}},
      {"rxvt End", csi("8~"), {ext(79)}},
      {"rxvt F1", csi("11~"), {ext(59)}},
      {"rxvt F4", csi("14~"), {ext(62)}},
      {"rxvt Shift+Up", csi("a"), {ext(72)}},
      {"rxvt Shift+Down", csi("b"), {ext(80)}},
      {"rxvt Shift+Right", csi("c"), {ext(77)}},
      {"rxvt Shift+Left", csi("d"), {ext(75)}},
      {"rxvt Ctrl+Up", ss3("a"), {ext(141)}},
      {"rxvt Ctrl+Down", ss3("b"), {ext(145)}},
      {"rxvt Ctrl+Right", ss3("c"), {ext(116)}},
      {"rxvt Ctrl+Left", ss3("d"), {ext(115)}},
      {"rxvt Shift+Insert", csi("2$"), {ext(82)}},
      {"rxvt Ctrl+Delete", csi("3^"), {ext(147)}},
      {"rxvt Ctrl+Home", csi("7^"), {ext(119)}},
      {"rxvt Ctrl+End", csi("8^"), {ext(117)}},
      {"rxvt Ctrl+PgUp", csi("5^"), {ext(132)}},
      {"rxvt Ctrl+PgDn", csi("6^"), {ext(118)}},
      {"rxvt Ctrl+F1", csi("11^"), {ext(94)}},
      {"rxvt Shift+F11", csi("23$"), {ext(135)}},
      {"rxvt Ctrl+F12", csi("24^"), {ext(138)}},
      {"rxvt Ctrl+Shift+Insert", csi("2@"), {ext(146)}},
      {"Alt prefix: Alt+Up", esc(csi("A")), {ext(152)}},
      {"Alt prefix: Alt+PgUp", esc(csi("5~")), {ext(153)}},
      {"Alt prefix: Alt+F1", esc(ss3("P")), {ext(104)}},
      {"Alt prefix: Alt+Ctrl+Left", esc(csi("1;5D")), {ext(155)}},
      {"Alt+Esc then [", esc(esc("[")), {ext(1), chr('[')}},

      // kitty keyboard protocol: text keys.
      {"kitty a", csi("97u"), {chr('a')}},
      {"kitty a with text", csi("97;;97u"), {chr('a')}},
      {"kitty Shift+a with text", csi("97;2;65u"), {chr('A')}},
      {"kitty Shift+a without text", csi("97;2u"), {chr('A')}},
      {"kitty Shift+1 shifted key", csi("49:33;2u"), {chr('!')}},
      {"kitty Shift+1 without text: unknown", csi("49;2u") + "x", {kPressOnly, chr('x')}},
      {"kitty Cyrillic de with text", csi("1076;;1076u"), {kPressOnly}},
      {"kitty Shift+Cyrillic de with text", csi("1076:1044;2;1044u"), {kPressOnly}},
      {"kitty Caps Lock a", csi("97;65u"), {chr('A')}},
      {"kitty a umlaut key", csi("228u"), {chr(0x84)}},
      {"kitty text only", csi("0;;229u"), {chr(0x86)}},
      {"kitty text differs from key", csi("97;;229u"), {chr(0x86)}},
      {"kitty text of two characters", csi("0;;97:98u"), {chr('a'), chr('b')}},
      {"kitty press event", csi("97;1:1u"), {chr('a')}},
      {"kitty repeat event", csi("97;1:2u"), {chr('a')}},
      {"kitty release event", csi("97;1:3u"), {}},
      {"kitty unknown event type", csi("97;1:4u"), {}},
      {"kitty Ctrl+a", csi("97;5u"), {chr(1)}},
      {"kitty Ctrl+c", csi("99;5u"), {chr(3)}},
      {"kitty Ctrl+Shift+c", csi("99;6u"), {chr(3)}},
      {"kitty Ctrl+z", csi("122;5u"), {chr(26)}},
      {"kitty Ctrl+2", csi("50;5u"), {ext(3)}},
      {"kitty Ctrl+6", csi("54;5u"), {chr(30)}},
      {"kitty Ctrl+-", csi("45;5u"), {chr(31)}},
      {"kitty Ctrl+[", csi("91;5u"), {chr(27)}},
      {"kitty Ctrl+]", csi("93;5u"), {chr(29)}},
      {"kitty Ctrl+Space", csi("32;5u"), {chr(' ')}},
      {"kitty Ctrl+1 has no code", csi("49;5u"), {kPressOnly}},
      {"kitty Ctrl+4 has no code", csi("52;5u"), {kPressOnly}},
      {"kitty Ctrl+\\ is Ctrl+Break", csi("92;5u"), {kBreak}},
      {"kitty Ctrl+Shift+\\ is not", csi("92;6u"), {kPressOnly}},
      {"kitty Alt+Ctrl+\\ is Alt+\\", csi("92;7u"), {ext(43)}},
      {"kitty Alt+a", csi("97;3u"), {ext(30)}},
      {"kitty Alt+Shift+a", csi("97;4u"), {ext(30)}},
      {"kitty Ctrl+Alt+a: Alt decides", csi("97;7u"), {ext(30)}},
      {"kitty Alt+1", csi("49;3u"), {ext(120)}},
      {"kitty Alt+=", csi("61;3u"), {ext(131)}},
      {"kitty Alt+;", csi("59;3u"), {ext(39)}},
      {"kitty Alt+a umlaut has no code", csi("228;3u"), {kPressOnly}},
      {"kitty Super+a: Super has no say", csi("97;9u"), {chr('a')}},
      {"kitty Num Lock a", csi("97;129u"), {chr('a')}},

      // kitty: functional keys.
      {"kitty Esc", csi("27u"), {chr(27)}},
      {"kitty Enter", csi("13u"), {chr(13)}},
      {"kitty Tab", csi("9u"), {chr(9)}},
      {"kitty Backspace", csi("127u"), {chr(8)}},
      {"kitty Shift+Tab", csi("9;2u"), {ext(15)}},
      {"kitty Ctrl+Tab", csi("9;5u"), {ext(148)}},
      {"kitty Alt+Tab", csi("9;3u"), {ext(165)}},
      {"kitty Alt+Esc", csi("27;3u"), {ext(1)}},
      {"kitty Alt+Backspace", csi("127;3u"), {ext(14)}},
      {"kitty Ctrl+Backspace", csi("127;5u"), {chr(127)}},
      {"kitty Alt+Enter", csi("13;3u"), {ext(28)}},
      {"kitty Ctrl+Enter", csi("13;5u"), {chr(10)}},
      {"kitty Esc release", csi("27;1:3u"), {}},
      {"kitty F1", csi("P"), {ext(59)}},
      {"kitty F2", csi("Q"), {ext(60)}},
      {"kitty F3", csi("13~"), {ext(61)}},
      {"kitty F4", csi("S"), {ext(62)}},
      {"kitty Ctrl+Up repeat", csi("1;5:2A"), {ext(141)}},
      {"kitty F1 press", csi("1;1:1P"), {ext(59)}},
      {"kitty PgUp release", csi("5;1:3~"), {}},
      {"kitty F12 release", csi("24;1:3~"), {}},
      {"kitty F13 has no code", csi("57376u"), {kPressOnly}},
      {"kitty media key has no code", csi("57428u"), {kPressOnly}},
      {"kitty Menu has no code", csi("57363u"), {kPressOnly}},
      {"kitty keypad Begin", csi("57427~"), {ext(76)}},
      {"kitty keypad Begin as u", csi("57427u"), {ext(76)}},
      {"kitty keypad Ctrl+Begin", csi("57427;5u"), {ext(143)}},
      {"kitty keypad Begin release", csi("57427;1:3~"), {}},
      {"kitty keypad 0", csi("57399u"), {chr('0')}},
      {"kitty keypad 9", csi("57408u"), {chr('9')}},
      {"kitty keypad Ctrl+5, Num Lock on", csi("57404;5u"), {ext(143)}},
      {"kitty keypad Ctrl+4, Num Lock on: Ctrl looked at first", csi("57403;5u"), {ext(115)}},
      {"kitty keypad +", csi("57413u"), {chr('+')}},
      {"kitty keypad Enter", csi("57414u"), {chr(13)}},
      {"kitty keypad Left", csi("57417u"), {ext(75)}},
      {"kitty keypad Ctrl+Up", csi("57419;5u"), {ext(141)}},
      {"kitty keypad Insert", csi("57425u"), {ext(82)}},
      {"kitty keypad Delete", csi("57426u"), {ext(83)}},
      {"kitty keypad Ctrl+/", csi("57410;5u"), {ext(149)}},
      {"kitty keypad Alt+Enter", csi("57414;3u"), {ext(166)}},

      // kitty: modifier and lock keys alone, Ctrl+Pause and Ctrl+Scroll Lock.
      {"kitty left Shift", csi("57441;2u"), {kPressOnly}},
      {"kitty left Ctrl", csi("57442;5u"), {kPressOnly}},
      {"kitty left Alt", csi("57443;3u"), {kPressOnly}},
      {"kitty right Shift", csi("57447;2u"), {kPressOnly}},
      {"kitty right Meta", csi("57452;33u"), {kPressOnly}},
      {"kitty Super", csi("57444;9u"), {kPressOnly}},
      {"kitty Caps Lock", csi("57358u"), {kPressOnly}},
      {"kitty Scroll Lock", csi("57359u"), {kPressOnly}},
      {"kitty Num Lock", csi("57360u"), {kPressOnly}},
      {"kitty Shift release", csi("57441;1:3u"), {}},
      {"kitty Ctrl+Pause", csi("57362;5u"), {kBreak}},
      {"kitty Ctrl+Scroll Lock", csi("57359;5u"), {kBreak}},
      {"kitty Ctrl+Pause, Caps Lock on", csi("57362;69u"), {kBreak}},
      {"kitty Ctrl+Pause, Num Lock on", csi("57362;133u"), {kBreak}},
      {"kitty Ctrl+Shift+Pause", csi("57362;6u"), {kPressOnly}},
      {"kitty Ctrl+Alt+Pause", csi("57362;7u"), {kPressOnly}},
      {"kitty Pause alone", csi("57362u"), {kPressOnly}},
      {"kitty Ctrl+Pause release", csi("57362;5:3u"), {}},

      // xterm's modifyOtherKeys.
      {"modifyOtherKeys Ctrl+Tab", csi("27;5;9~"), {ext(148)}},
      {"modifyOtherKeys Shift+1", csi("27;2;33~"), {chr('!')}},
      {"modifyOtherKeys Ctrl+a", csi("27;5;97~"), {chr(1)}},
      {"modifyOtherKeys Alt+a", csi("27;3;97~"), {ext(30)}},

      // The terminal's answers.
      {"kitty flags", csi("?27u"), {kKittyFlags}},
      {"kitty flags 0", csi("?0u"), {kKittyFlags}},
      {"primary device attributes", csi("?62;22c"), {kAttributes}},
      {"long device attributes", csi("?65;1;2;4;6;7;8;9;15;16;17;18;21;22;28;29c"),
       {kAttributes}},
      {"answer, then a key", csi("?1;2c") + "y", {kAttributes, chr('y')}},
      {"Esc typed just before an answer", esc(csi("?62c")), {chr(27), kAttributes}},
      {"secondary device attributes: not ours", csi(">1;10;0c"), {}},

      // Unknown sequences are dropped whole; what follows them decodes.
      {"bracketed paste start", csi("200~") + "x", {chr('x')}},
      {"focus in", csi("I") + "x", {chr('x')}},
      {"unknown number", csi("99~") + "x", {chr('x')}},
      {"unknown letter", csi("1;5X") + "x", {chr('x')}},
      {"letter form with another number", csi("5A") + "x", {chr('x')}},
      {"too many fields", csi("2;3;4A") + "x", {chr('x')}},
      {"modifier out of range", csi("1;300A") + "x", {chr('x')}},
      {"SGR mouse", csi("<0;10;20M") + "x", {chr('x')}},
      {"private mode", csi("?25h") + "x", {chr('x')}},
      {"intermediate byte", csi("1 q") + "x", {chr('x')}},
      {"parameter after intermediate", csi("1 1q") + "x", {chr('x')}},
      {"marker after parameters", csi("1?A") + "x", {chr('x')}},
      {"cut short by Esc", csi("1;5") + csi("A"), {ext(72)}},
      {"cut short by Enter", csi("12\r"), {chr(13)}},
      {"incomplete at the end", csi("1;5"), {}},
      {"SS3 unknown", ss3("Z") + "x", {chr('x')}},
      {"kitty private-use key unknown", csi("57428~") + "x", {chr('x')}},

      // Control strings are no key at all, however they end.
      {"OSC colour answer, BEL", esc("]11;rgb:0000/0000/0000\x07") + "x", {chr('x')}},
      {"OSC colour answer, ST", esc("]10;rgb:ffff/ffff/ffff") + esc("\\") + "x", {chr('x')}},
      {"OSC with text, controls and UTF-8", esc("]2;rps q\xc3\xa4\x03\r\x1c\x07") + "x",
       {chr('x')}},
      {"OSC: 0x9C in its UTF-8 text", esc("]2;\xe2\x80\x9c" "r\x07") + "x", {chr('x')}},
      {"empty OSC", esc("]\x07") + "x", {chr('x')}},
      {"DCS answer", esc("P>|xterm(388)") + esc("\\") + "x", {chr('x')}},
      {"DCS ended by BEL", esc("P1$r0m\x07") + "x", {chr('x')}},
      {"SOS", esc("Xyes") + esc("\\") + "x", {chr('x')}},
      {"PM", esc("^no") + esc("\\") + "x", {chr('x')}},
      {"APC graphics answer", esc("_Gi=1;OK") + esc("\\") + "x", {chr('x')}},
      {"8-bit OSC, 8-bit ST", "\x9d" "11;rgb:0/0/0\x9c" "x", {chr('x')}},
      {"8-bit DCS, 7-bit ST", "\x90" "1$r0m" + esc("\\") + "x", {chr('x')}},
      {"8-bit APC, BEL", "\x9f" "Gi=1;OK\x07" "x", {chr('x')}},
      {"8-bit SOS and PM", "\x98" "r\x9c" "\x9e" "p\x9c" "x", {chr('x')}},
      {"cut short by a key sequence", esc("]11;rgb:00") + csi("A"), {ext(72)}},
      {"cut short by Alt+x", esc("]11;") + esc("x"), {ext(45)}},
      {"unterminated at the end", esc("]11;rgb:00"), {}},
      {"8-bit introducer alone", "\x9d", {}},
      {"Esc typed just before a string", esc(esc("]11;?\x07")) + "y", {chr(27), chr('y')}},
      {"Esc, then Alt+]", esc(esc("]")), {chr(27), ext(27)}},
      {"Alt+] then Up", esc("]") + csi("A"), {ext(27), ext(72)}},
      {"Alt+Shift+p held", esc("P") + esc("P") + esc("P"), {ext(25), ext(25), ext(25)}},
  };
  // The table is built at the first call and lives to the end of the program, so the reference
  // stays good and the tests that loop over it share one copy.
  return table;
}
// clang-format on

TEST(KeyDecoderTest, DecodesEachSequence) {
  // The plain run, each case in a single read. When a row fails here, look at it first; the tests
  // below feed the same rows in other ways and will mostly fail along with it.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode({c.bytes}), c.want);
  }
}

// A read may end anywhere in a sequence, so the decoder has to carry its state from one feed() to
// the next. With Esc as the last byte of the first read, it must hold the Esc back and not report
// chr(27) yet.
TEST(KeyDecoderTest, SplitAtAnyByteDecodesTheSame) {
  for (const Case& c : cases()) {
    // Starting at 1 and stopping before the size keeps both halves non-empty. The six bytes of CSI
    // 1;5A are split in five ways; a case of one byte is not split and passes through without a
    // check.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      SCOPED_TRACE(std::string(c.name) + ", split at " + std::to_string(split));
      EXPECT_EQ(decode({c.bytes.substr(0, split), c.bytes.substr(split)}), c.want);
    }
  }
}

// The hardest cutting: no read holds more than one byte, so whatever the decoder needs to know of
// earlier bytes must be in its own state. This also cuts UTF-8 characters and control strings at
// each of their bytes, not just at one place.
TEST(KeyDecoderTest, OneByteAtATimeDecodesTheSame) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> chunks;
    // Calls the string constructor that takes a count and a character, giving a string of one
    // byte, zero bytes included.
    for (const char byte : c.bytes) chunks.emplace_back(1, byte);
    EXPECT_EQ(decode(chunks), c.want);
  }
}

// Runs most of the table through one decoder in one read, which the tests above never do, as each
// of their cases gets a decoder of its own.
TEST(KeyDecoderTest, AllCasesInOneStreamDecodeAsTheirSum) {
  // Each case ends in Ground except those that end on an incomplete sequence or a lone
  // Esc; between the others nothing may leak from one into the next.
  std::string stream;
  Inputs want;
  std::size_t joined = 0;
  for (const Case& c : cases()) {
    Inputs closed = c.want;
    closed.push_back(chr('a'));
    // Picks the cases that may be followed by anything, by trying each with an a behind it. Alt+[
    // is left out, for example: Esc [ and then a is rxvt's Shift+Up, so the result is ext(72) and
    // not ext(26) with chr('a'). Joining such a case would change the meaning of the one after it.
    if (decode({c.bytes + "a"}) != closed) continue;
    stream += c.bytes;
    want.insert(want.end(), c.want.begin(), c.want.end());
    ++joined;
  }
  // Keeps the filter above from hollowing out the test: if a change to the decoder made many cases
  // fail the trial, they would be skipped in silence. More than nine tenths must join; of 300
  // cases that would be at least 271.
  EXPECT_GT(joined, cases().size() * 9 / 10);
  EXPECT_EQ(decode({stream}), want);
}

// Esc is both a key and the first byte of sequences, so it can be told as a key only after a wait.
// The test follows the whole cycle: nothing pending, Esc held back with a deadline, the deadline
// passed, nothing pending again.
TEST(KeyDecoderTest, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  Inputs out;
  EXPECT_EQ(decoder.deadline_ns(), std::nullopt);
  decoder.feed(as_bytes("\x1b"), ms(1000), out);
  EXPECT_EQ(out, Inputs{});
  // A fatal check, because the next lines read through the optional, which must hold a value for
  // that.
  ASSERT_TRUE(decoder.deadline_ns().has_value());
  EXPECT_GT(*decoder.deadline_ns(), ms(1000));
  // The bound is the longest wait a user should get after pressing Esc, 50 ms; the check above
  // asks only that there is some wait at all.
  EXPECT_LE(*decoder.deadline_ns(), ms(1000 + 50));
  EXPECT_EQ(decoder.pending_since_ns(), ms(1000));
  // expire() takes no time: it is the caller who compares the clock with deadline_ns() and decides
  // that the wait is over.
  decoder.expire(out);
  EXPECT_EQ(out.size(), 1u);
  // at() checks its index, so a missing key throws and GoogleTest reports a failure, where []
  // would read past the end of the vector. The size check before it does not stop the test.
  EXPECT_EQ(out.at(0).key, KeyEvent::character(27));
  EXPECT_EQ(decoder.deadline_ns(), std::nullopt);
  EXPECT_EQ(decoder.pending_since_ns(), std::nullopt);
  // After the timeout the next bytes start afresh.
  decoder.feed(as_bytes("x"), ms(1100), out);
  EXPECT_EQ(out.at(1).key, KeyEvent::character('x'));
  // Each key arrived when its first byte did, the Esc too, which was told only later.
  EXPECT_EQ(arrivals(out), (std::vector<std::int64_t>{1000, 1100}));
}

// The other outcome of the wait: x comes 30 ms after Esc, inside the 50 ms, and the two make one
// key, Alt+x with code 45. Its arrival is 0, the instant of the Esc, not 30.
TEST(KeyDecoderTest, EscThenKeyWithinTheTimeoutIsAlt) {
  KeyDecoder decoder;
  Inputs out;
  decoder.feed(as_bytes("\x1b"), 0, out);
  decoder.feed(as_bytes("x"), ms(30), out);
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at(0).key, KeyEvent::extended(45));
  EXPECT_EQ(arrivals(out), std::vector<std::int64_t>{0});
  // With the key complete nothing is pending, so the caller has no deadline left to wait for. One
  // left behind would wake it for nothing.
  EXPECT_EQ(decoder.deadline_ns(), std::nullopt);
}

// Two times are kept apart here. The deadline is counted from the latest bytes, 10 + 50 = 60 and
// then 20 + 50 = 70, so a slow sequence is not cut off while it still moves; pending_since_ns()
// stays at 10, where the sequence began.
TEST(KeyDecoderTest, SequenceSplitAcrossReadsWaitsFromItsLastByte) {
  KeyDecoder decoder;
  Inputs out;
  decoder.feed(as_bytes("\x1b["), ms(10), out);
  EXPECT_EQ(decoder.deadline_ns(), ms(60));
  decoder.feed(as_bytes("1;5"), ms(20), out);
  EXPECT_EQ(decoder.deadline_ns(), ms(70));
  EXPECT_EQ(decoder.pending_since_ns(), ms(10));
  // The key ends in this read and a lone Esc begins in it.
  decoder.feed(as_bytes("A" + esc("")), ms(40), out);
  // Needed for the second key: the A completed Ctrl+Up within the read, but the Esc behind it is
  // still held back until this call.
  decoder.expire(out);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at(0).key, KeyEvent::extended(141));
  EXPECT_EQ(out.at(1).key, KeyEvent::character(27));
  // Two keys end in the same read and yet have different times. Ctrl+Up keeps 10, when its Esc [
  // was read, and the new Esc gets 40; the pending time must start anew after the first key is
  // done.
  EXPECT_EQ(arrivals(out), (std::vector<std::int64_t>{10, 40}));
}

// Input may be longer than the decoder has room for. It must then go on reading to the final byte
// and drop the sequence as a whole; stopping early would turn the rest of the digits into typed
// keys.
TEST(KeyDecoderTest, OverlongSequencesAreConsumedWholeAndDropped) {
  std::string fields;
  for (int i = 0; i < 5000; ++i) fields += "1;";
  // A number of 5000 digits fits no integer type. The value must not wrap round to one that names
  // a key, so the ~ at its end has to give nothing.
  std::string digits(5000, '9');
  EXPECT_EQ(decode({csi(fields + "A") + "x"}), Inputs{chr('x')});
  EXPECT_EQ(decode({csi(digits + "~") + "x"}), Inputs{chr('x')});
  EXPECT_EQ(decode({csi("0;;" + std::string(2000, ':') + "u") + "x"}), Inputs{chr('x')});
  // An answer is still reported when it has far more fields than could be kept, since the ? at its
  // start and the c at its end tell what it is. Note that this one is wanted, unlike the three
  // above.
  EXPECT_EQ(decode({csi("?" + fields + "c")}), Inputs{kAttributes});
}

// Without a limit, a stray Esc ] would swallow the keys typed after it until some terminator came
// along. The test stands on both sides of the border: a body of exactly kMax bytes is still a
// string, and one of kMax + 1 is not.
TEST(KeyDecoderTest, ControlStringsAreBoundedInLength) {
  constexpr std::size_t kMax = KeyDecoder::kMaxControlStringBytes;
  EXPECT_EQ(decode({esc("]") + std::string(kMax, 'r') + "\x07" + "x"}), Inputs{chr('x')});
  // One byte more and the string is taken for broken: what follows it is keys again.
  EXPECT_EQ(decode({esc("]") + std::string(kMax, 'r') + "x\x07"}), (Inputs{chr('x'), chr(7)}));
}

// A control string that never gets its terminator is given up after the same 50 ms as a key
// sequence, counted from its latest bytes: 20 + 50 = 70. The p that comes later is then a key,
// where without expire() it would be taken for more of the string.
TEST(KeyDecoderTest, AnUnterminatedControlStringEndsAtTheTimeout) {
  KeyDecoder decoder;
  Inputs out;
  decoder.feed(as_bytes("\x1b]11;rgb:"), 0, out);
  decoder.feed(as_bytes("0000/"), ms(20), out);
  EXPECT_EQ(decoder.deadline_ns(), ms(70));
  decoder.expire(out);
  decoder.feed(as_bytes("p"), ms(100), out);
  // Exactly one input: the abandoned string gives neither an Alt+] nor any of its characters.
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at(0).key, KeyEvent::character('p'));
}

// The same bytes mean different keys on different terminals, so the name in TERM picks the
// reading. CSI 29~ is the Menu key on xterm, a press without a code, but Shift+F6 on rxvt, where
// 84 is Shift+F1 and 84 + 5 gives the 89 wanted here.
TEST(KeyDecoderTest, TerminalsThatDisagreeAreReadByTerm) {
  const struct {
    // The rows also pin how names are matched: "screen.rxvt" reads as rxvt and "st-256color" as
    // st, while "stterm" must not be taken for st just because it begins with the same letters.
    const char* term;
    std::string bytes;
    Inputs want;
  } cases[] = {
      {"xterm-256color", csi("29~"), {kPressOnly}},  // Menu
      {"xterm", csi("28~"), {kPressOnly}},           // Help
      {"xterm-kitty", csi("29~"), {kPressOnly}},
      {"vte-256color", csi("29~"), {kPressOnly}},
      {"screen", csi("29~"), {kPressOnly}},
      {"", csi("29~"), {kPressOnly}},
      {"rxvt-unicode-256color", csi("29~"), {ext(89)}},  // Shift+F6
      {"rxvt", csi("28~"), {ext(88)}},                   // Shift+F5
      {"rxvt-unicode", csi("29^"), {ext(99)}},           // Ctrl+Shift+F6: Ctrl decides
      {"linux", csi("29~"), {ext(89)}},
      {"putty-256color", csi("28~"), {ext(88)}},
      {"screen.rxvt", csi("29~"), {ext(89)}},
      // What they agree on stays.
      {"rxvt-unicode", csi("17~"), {ext(64)}},
      {"rxvt-unicode", csi("25~"), {ext(86)}},
      {"xterm", csi("25~"), {ext(86)}},
      {"rxvt-unicode", csi("E"), {ext(76)}},
      // st sends its editing keys as editing controls; elsewhere CSI P is F1.
      {"st-256color", csi("P"), {ext(83)}},        // Delete
      {"st", csi("4h"), {ext(82)}},                // Insert
      {"st-256color", csi("4l"), {ext(82)}},       // Shift+Insert
      {"st-256color", csi("L"), {ext(146)}},       // Ctrl+Insert
      {"st-256color", csi("M"), {ext(147)}},       // Ctrl+Delete
      {"st-256color", csi("2K"), {ext(83)}},       // Shift+Delete
      {"st-256color", csi("2J"), {ext(71)}},       // Shift+Home
      {"st-256color", csi("J"), {ext(117)}},       // Ctrl+End
      {"st-256color", csi("K"), {ext(79)}},        // Shift+End
      {"st-256color", esc(csi("P")), {ext(163)}},  // Alt+Delete
      {"st-256color", csi("1;2P"), {ext(84)}},     // Shift+F1 as every terminal sends it
      {"st-256color", csi("3~"), {ext(83)}},       // Delete in keypad application mode
      {"xterm", csi("P"), {ext(59)}},
      {"xterm", csi("4h"), {}},
      {"stterm", csi("P"), {ext(59)}},
  };
  for (const auto& c : cases) {
    // substr(1) leaves out the Esc that starts each row's bytes, so that the trace does not send a
    // control sequence to the screen on which the failure is read.
    SCOPED_TRACE(std::string(c.term) + " " + c.bytes.substr(1));
    EXPECT_EQ(decode({c.bytes}, keys::terminal_keys(c.term)), c.want);
  }
}

// A terminal in an 8-bit character set types each character as one byte. ISO-8859-1,
// written out here: bytes 0xA0 to 0xFF are the code points of the same number.
TEST(KeyDecoderTest, AnEightBitTerminalTypesOneByteACharacter) {
  KeyDecoder::EightBitCharacters latin1{};
  // The table covers bytes 0x80 to 0xFF, so 0xE9 sits at index 0xE9 - 0x80 = 105. Entries 0 to 31
  // keep the zero from the braces above, and the row with byte 0x85 shows that such a byte gives
  // no key. The counter is a char32_t for a reason: an 8-bit one would wrap from 0xFF to 0 and the
  // loop would never end.
  for (char32_t byte = 0xA0; byte <= 0xFF; ++byte) latin1[byte - 0x80] = byte;
  const struct {
    const char* name;
    // The row with bytes C3 A4 shows the difference best: read as UTF-8 they are one a umlaut,
    // chr(0x84), but here they are two characters, neither of them in code page 437, so two
    // presses without a code are wanted.
    std::string bytes;
    Inputs want;
  } cases[] = {
      {"e acute", "\xE9", {chr(0x82)}},
      {"a umlaut", "\xE4", {chr(0x84)}},
      {"pound sign", "\xA3", {chr(0x9C)}},
      {"a character code page 437 lacks (currency sign)", "\xA4", {kPressOnly}},
      {"Alt with a character beyond ASCII", "\x1B\xE9", {kPressOnly}},
      {"two characters, not one in UTF-8", "\xC3\xA4", {kPressOnly, kPressOnly}},  // Ã, ¤
      {"a C1 byte is no key", std::string("\x85") + "a", {chr('a')}},
      {"ASCII as always", "y", {chr('y')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing the table is what turns UTF-8 reading off; decode() leaves it out by default, and
    // then a lone 0xE9 would be an incomplete character.
    EXPECT_EQ(decode({c.bytes}, keys::TerminalKeys::Xterm, latin1), c.want);
  }
}

// A small deterministic generator: the same bytes on every run.
class Lcg {
 public:
  std::uint32_t next() {
    // The product is meant to overflow: unsigned arithmetic wraps modulo 2 to the 64th, which is
    // well defined and is the modulus of the generator.
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    // Takes the top 31 bits, so the result is below 2 to the 31st. The low bits of such a
    // generator repeat after short periods, the lowest one simply alternating, and the callers
    // below do use the low bits of the result, with % and & 1.
    return static_cast<std::uint32_t>(state_ >> 33);
  }

 private:
  // A fixed seed, so that a failure in the random test comes back on the next run. Changing it, or
  // the order of the next() calls, changes the whole input.
  std::uint64_t state_ = 0x5eed;
};

// No exact result can be foretold for random bytes, so the test checks what must hold for any
// input: bounds on the times, no more inputs than bytes, and a clean start after the timeout.
TEST(KeyDecoderTest, RandomBytesNeverBreakIt) {
  // The decoder holds only fixed-size members: its pending input cannot grow.
  static_assert(std::is_trivially_copyable_v<KeyDecoder>);
  // Random bytes, half of them from the alphabet of sequences so that long and odd
  // sequences occur, fed in reads of random size at random instants.
  constexpr std::string_view kAlphabet = "\x1b[O;:?0123456789uA~$^@c\xc3\xa4\xe2\x82";
  Lcg random;
  KeyDecoder decoder;
  std::int64_t now_ns = 0;
  std::size_t total_bytes = 0;
  std::size_t total_inputs = 0;
  for (int read = 0; read < 20000; ++read) {
    // A length from 0 to 63, so empty reads occur as well, and they must do no harm to a sequence
    // that is pending.
    std::string bytes(random.next() % 64, '\0');
    for (char& b : bytes) {
      const std::uint32_t r = random.next();
      // The lowest bit chooses the source and the bits above it the byte, so the choice does not
      // bias the pick: r >> 1 gives the index into the alphabet, and r >> 8 is cut down to any of
      // the 256 byte values.
      b = (r & 1) ? kAlphabet[(r >> 1) % kAlphabet.size()] : static_cast<char>(r >> 8);
    }
    Inputs out;
    decoder.feed(as_bytes(bytes), now_ns, out);
    total_bytes += bytes.size();
    // Counted before expire() may add to out, so the total below holds just what feed() gave.
    total_inputs += out.size();
    if (const auto deadline = decoder.deadline_ns()) {
      // The checks in this loop are fatal, so that one broken rule ends the test and is not
      // reported for thousands of reads. The deadline is at most one timeout after now, and may be
      // earlier when this read was empty and the pending bytes are older.
      ASSERT_LE(*deadline, now_ns + KeyDecoder::kEscTimeoutNs);
      // A deadline implies that something is pending, so this optional is read without a check of
      // its own.
      ASSERT_LE(*decoder.pending_since_ns(), now_ns);
      // Expires about one time in four. In the other cases the pending bytes stay and the next
      // read goes on from them, so both ways out of a half-read sequence get exercised.
      if (random.next() % 4 == 0) {
        decoder.expire(out);
        ASSERT_EQ(decoder.deadline_ns(), std::nullopt);
      }
    }
    // Covers the inputs from expire() too, as it appends to the same vector.
    for (const DecodedInput& input : out) ASSERT_LE(input.first_byte_ns, now_ns);
    // Steps of 0 to 99 ms fall on both sides of the 50 ms timeout, and a step of 0 gives two reads
    // at the same instant.
    now_ns += ms(random.next() % 100);
  }
  // Each input needs at least one byte of its own, so a decoder that reported a key twice or made
  // keys up would be caught once the excess outgrew the bytes that yield nothing.
  EXPECT_LE(total_inputs, total_bytes);
  // Whatever came before, after the timeout it decodes afresh.
  Inputs out;
  // Ends whatever the last random read left pending. What that yields is not known beforehand, so
  // it is thrown away before the final check.
  decoder.expire(out);
  out.clear();
  decoder.feed(as_bytes("a" + csi("A")), now_ns, out);
  for (DecodedInput& input : out) input.first_byte_ns = 0;
  EXPECT_EQ(out, (Inputs{chr('a'), ext(72)}));
}

}  // namespace
}  // namespace psr
