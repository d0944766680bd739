// SPDX-License-Identifier: MIT
#include "platform/sdl/keys.h"

#include <array>

namespace sdl {
namespace {

using Key = pc::Key;

// The two kinds of key the program can read: a plain byte, or an extended key known by its scan
// code. The tables below hold them ready made; key_from_press picks from those tables or builds
// one from the key's offset, while keys_from_text makes only byte keys.
constexpr Key byte_key(uint8_t code) {
    return {Key::Type::byte, code};
}
constexpr Key extended_key(uint8_t scan) {
    return {Key::Type::extended, scan};
}

// Code page 437 from 80h on, as Unicode.
constexpr std::array<char16_t, 128> cp437_high = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// One row of a lookup table: the SDL key code and the key it gives, whatever the state of Shift.
struct Press {
    SDL_Keycode key;
    Key plain;
};

// Keys that mean the same with or without Shift.
constexpr std::array<Press, 16> presses = {{
    {SDLK_RETURN, byte_key(0x0D)},
    {SDLK_KP_ENTER, byte_key(0x0D)},
    {SDLK_BACKSPACE, byte_key(0x08)},
    {SDLK_ESCAPE, byte_key(0x1B)},
    {SDLK_HOME, extended_key(0x47)},
    {SDLK_UP, extended_key(0x48)},
    {SDLK_PAGEUP, extended_key(0x49)},
    {SDLK_LEFT, extended_key(0x4B)},
    {SDLK_RIGHT, extended_key(0x4D)},
    {SDLK_END, extended_key(0x4F)},
    {SDLK_DOWN, extended_key(0x50)},
    {SDLK_PAGEDOWN, extended_key(0x51)},
    {SDLK_INSERT, extended_key(0x52)},
    {SDLK_DELETE, extended_key(0x53)},
    {SDLK_KP_BACKSPACE, byte_key(0x08)},
    {SDLK_KP_TAB, byte_key(0x09)},
}};

// The keypad without Num Lock: the cursor keys printed on it.
constexpr std::array<Press, 11> keypad = {{
    {SDLK_KP_7, extended_key(0x47)},
    {SDLK_KP_8, extended_key(0x48)},
    {SDLK_KP_9, extended_key(0x49)},
    {SDLK_KP_4, extended_key(0x4B)},
    {SDLK_KP_6, extended_key(0x4D)},
    {SDLK_KP_1, extended_key(0x4F)},
    {SDLK_KP_2, extended_key(0x50)},
    {SDLK_KP_3, extended_key(0x51)},
    {SDLK_KP_0, extended_key(0x52)},
    {SDLK_KP_PERIOD, extended_key(0x53)},
    {SDLK_KP_DECIMAL, extended_key(0x53)},
}};

}  // namespace

// The tests run from the most special to the most general and the first match wins, so their order
// matters. An empty result means that the press itself types nothing; keys_from_text deals with
// typed text.
std::optional<pc::Key> key_from_press(SDL_Keycode key, uint16_t modifiers) {
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool alt = modifiers & KMOD_ALT;
    const bool shift = modifiers & KMOD_SHIFT;
    // This has to come before the Ctrl+letter rule at the end, which would turn Ctrl+C into the
    // byte 03h.
    if (ctrl && (key == SDLK_PAUSE || key == SDLK_CANCEL || key == SDLK_c))
        return Key{Key::Type::ctrl_break, 0};
    if (key == SDLK_TAB) return shift ? extended_key(0x0F) : byte_key(0x09);
    // SDL numbers F1 to F10 consecutively, as the scan codes are, so an offset is enough: F3 gives
    // n = 2, hence 3Dh, or 56h with Shift. F11 and F12 fall through.
    if (key >= SDLK_F1 && key <= SDLK_F10) {
        const uint8_t n = uint8_t(key - SDLK_F1);
        return extended_key(uint8_t((shift ? 0x54 : 0x3B) + n));
    }
    for (const Press& p : presses)
        if (p.key == key) return p.plain;
    // With Num Lock on the keypad is passed over here, so that its digits come in as typed text
    // and not as cursor movements.
    if (!(modifiers & KMOD_NUM))
        for (const Press& p : keypad)
            if (p.key == key) return p.plain;
    // Ctrl with a letter types a control character; with Alt as well it is
    // AltGr on many layouts, which types text instead.
    if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) return byte_key(uint8_t(key - SDLK_a + 1));
    return std::nullopt;
}

// Zero can stand for "none" because no character maps to it: ASCII gives 20h to 7Eh and the table
// 80h to FFh.
uint8_t cp437_byte(char32_t character) {
    // Control characters and 7Fh fail this test and are not in the table, so an Enter or Tab
    // inside typed text yields nothing; those keys come from key_from_press.
    if (character >= 0x20 && character < 0x7F) return uint8_t(character);
    // The place in the table is the byte less 80h: e acute, 00E9, stands at index 2 and gives 82h.
    for (size_t i = 0; i < cp437_high.size(); ++i)
        if (cp437_high[i] == character) return uint8_t(0x80 + i);
    if (character == 0x03B2) return 0xE1;  // beta, drawn as the same glyph as sharp s
    return 0;
}

// Decodes one character at a time and appends to out without clearing it. The two bytes C3 A9
// decode to 00E9, which becomes the single key 82h.
void keys_from_text(std::string_view utf8, std::vector<pc::Key>& out) {
    size_t i = 0;
    while (i < utf8.size()) {
        // char may be signed; unsigned, the comparisons and shifts below see the lead byte as 0 to
        // 255.
        const auto lead = uint8_t(utf8[i]);
        // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        // The length test also keeps the loop below from reading past the end of the text when a
        // sequence is cut short.
        if (length == 0 || i + size_t(length) > utf8.size()) {
            ++i;  // not UTF-8: skip the byte
            continue;
        }
        // The mask strips the length bits from the lead: 1Fh for two bytes, 0Fh for three, 07h for
        // four. C3 leaves 3, and A9 then adds its low six bits: 3 << 6 | 29h = E9h.
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = uint8_t(utf8[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            character = character << 6 | (next & 0x3F);
        }
        if (!valid) {
            // Only the lead is dropped, not the whole supposed length, so that a good character
            // after it survives: C3 41 still types "A".
            ++i;
            continue;
        }
        i += size_t(length);
        // A character without a byte is left out and the rest of the text goes on.
        if (const uint8_t byte = cp437_byte(character)) out.push_back(byte_key(byte));
    }
}

}  // namespace sdl
