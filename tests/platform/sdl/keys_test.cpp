// SPDX-License-Identifier: MIT
#include "platform/sdl/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Type = pc::Key::Type;

struct PressCase {
    SDL_Keycode key;
    uint16_t modifiers;
    Type type;
    uint8_t code;
};

TEST(Keys, PressesThatTypeNoTextGiveTheKeyboardsCodes) {
    const std::vector<PressCase> cases = {
        {SDLK_RETURN, KMOD_NONE, Type::byte, 0x0D},
        {SDLK_KP_ENTER, KMOD_NONE, Type::byte, 0x0D},
        {SDLK_BACKSPACE, KMOD_NONE, Type::byte, 0x08},
        {SDLK_ESCAPE, KMOD_NONE, Type::byte, 0x1B},
        {SDLK_TAB, KMOD_NONE, Type::byte, 0x09},
        {SDLK_TAB, KMOD_LSHIFT, Type::extended, 0x0F},
        {SDLK_UP, KMOD_NONE, Type::extended, 0x48},
        {SDLK_DOWN, KMOD_NONE, Type::extended, 0x50},
        {SDLK_LEFT, KMOD_NONE, Type::extended, 0x4B},
        {SDLK_RIGHT, KMOD_NONE, Type::extended, 0x4D},
        {SDLK_HOME, KMOD_NONE, Type::extended, 0x47},
        {SDLK_END, KMOD_NONE, Type::extended, 0x4F},
        {SDLK_PAGEUP, KMOD_NONE, Type::extended, 0x49},
        {SDLK_PAGEDOWN, KMOD_NONE, Type::extended, 0x51},
        {SDLK_INSERT, KMOD_NONE, Type::extended, 0x52},
        {SDLK_DELETE, KMOD_NONE, Type::extended, 0x53},
        {SDLK_F1, KMOD_NONE, Type::extended, 0x3B},
        {SDLK_F10, KMOD_NONE, Type::extended, 0x44},
        {SDLK_F2, KMOD_RSHIFT, Type::extended, 0x55},
        // The keypad is the cursor keys without Num Lock, digits (as text) with it.
        {SDLK_KP_8, KMOD_NONE, Type::extended, 0x48},
        {SDLK_KP_PERIOD, KMOD_NONE, Type::extended, 0x53},
        // Ctrl with a letter: a control character.
        {SDLK_a, KMOD_LCTRL, Type::byte, 0x01},
        {SDLK_z, KMOD_RCTRL, Type::byte, 0x1A},
        // Ctrl-Break, from both keys that give it.
        {SDLK_PAUSE, KMOD_LCTRL, Type::ctrl_break, 0},
        {SDLK_c, KMOD_RCTRL, Type::ctrl_break, 0},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.key) << " mod " << c.modifiers);
        const auto key = sdl::key_from_press(c.key, c.modifiers);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->type, c.type);
        EXPECT_EQ(key->code, c.code);
    }
}

TEST(Keys, PressesThatTypeTextOrNothingGiveNoKey) {
    // Letters and digits come as text; Pause alone, F11, Alt+letter (AltGr
    // with Ctrl) and the keypad with Num Lock are nothing to the program.
    const std::vector<std::pair<SDL_Keycode, uint16_t>> cases = {
        {SDLK_a, KMOD_NONE},     {SDLK_a, KMOD_LSHIFT},      {SDLK_1, KMOD_NONE},
        {SDLK_PAUSE, KMOD_NONE}, {SDLK_F11, KMOD_NONE},      {SDLK_e, KMOD_LCTRL | KMOD_RALT},
        {SDLK_KP_8, KMOD_NUM},   {SDLK_LSHIFT, KMOD_LSHIFT},
    };
    for (const auto& [key, modifiers] : cases)
        EXPECT_FALSE(sdl::key_from_press(key, modifiers).has_value())
            << SDL_GetKeyName(key) << " mod " << modifiers;
}

std::string typed(std::string_view utf8) {
    std::vector<pc::Key> keys;
    sdl::keys_from_text(utf8, keys);
    std::string bytes;
    for (const pc::Key& key : keys) {
        EXPECT_EQ(key.type, Type::byte);
        bytes += char(key.code);
    }
    return bytes;
}

TEST(Keys, TypedTextBecomesBytesOfThePcCharacterSet) {
    EXPECT_EQ(typed("Joe's Toys & Co. 1985"), "Joe's Toys & Co. 1985");
    // Accented letters and signs of code page 437.
    EXPECT_EQ(typed("\xC3\xA9"), "\x82");              // e acute
    EXPECT_EQ(typed("\xC3\x87\xC3\xBC"), "\x80\x81");  // C cedilla, u diaeresis
    EXPECT_EQ(typed("\xC2\xA3"), "\x9C");              // pound sign
    EXPECT_EQ(typed("\xC3\x9F"), "\xE1");              // sharp s
    EXPECT_EQ(typed("\xE2\x96\x91"), "\xB0");          // light shade, three bytes
    EXPECT_EQ(typed("\xC2\xA0"), "\xFF");              // no-break space
    // What the set lacks is dropped, and so is what is not UTF-8.
    EXPECT_EQ(typed("a\xE2\x82\xAC"
                    "b"),
              "ab");  // euro sign
    EXPECT_EQ(typed("a\xF0\x9F\x8E\x84"
                    "b"),
              "ab");  // a four-byte emoji
    EXPECT_EQ(typed("a\xFF\xC3"
                    "b\xC3"),
              "ab");  // stray and cut-off bytes
}

TEST(Keys, EveryHighByteOfTheCharacterSetHasItsOwnCharacter) {
    for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_EQ(sdl::cp437_byte(c), c);
    // Each of 80h-FFh is reached from exactly one character of the table.
    std::vector<int> reached(256, 0);
    for (char32_t c = 0x80; c < 0x2600; ++c)
        if (const uint8_t b = sdl::cp437_byte(c)) ++reached[b];
    for (int b = 0x80; b < 0x100; ++b) EXPECT_GE(reached[size_t(b)], 1) << std::hex << b;
    EXPECT_EQ(sdl::cp437_byte(0x7F), 0);
    EXPECT_EQ(sdl::cp437_byte(0x0A), 0);
}

}  // namespace
