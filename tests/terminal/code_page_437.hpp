#pragma once
// Code page 437 as its chart shows it, glyph by glyph, 16 bytes a line: what the tests
// check the display against, written out here and never taken from the program's own
// table. Bytes 0 and 255 (a null and a no-break space) show blank, as plain spaces.
#include <string_view>

namespace psr::test {

inline constexpr std::u32string_view kCodePage437 =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"   // 00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"   // 10
    U" !\"#$%&'()*+,-./"  // 20
    U"0123456789:;<=>?"   // 30
    U"@ABCDEFGHIJKLMNO"   // 40
    U"PQRSTUVWXYZ[\\]^_"  // 50
    U"`abcdefghijklmno"   // 60
    U"pqrstuvwxyz{|}~⌂"   // 70
    U"ÇüéâäàåçêëèïîìÄÅ"   // 80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"   // 90
    U"áíóúñÑªº¿⌐¬½¼¡«»"   // A0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"   // B0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"   // C0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"   // D0
    U"αßΓπΣσµτΦΘΩδ∞φε∩"   // E0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";  // F0
static_assert(kCodePage437.size() == 256);

}  // namespace psr::test
