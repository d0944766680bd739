// SPDX-License-Identifier: MIT
// The keyboard as DOS reads it: SDL's key presses and typed text turned
// into the keys the program gets.
//
// Typed text arrives as UTF-8 and is turned into bytes of the PC's
// character set (code page 437); characters it lacks are dropped. The keys
// that type no text come from the key presses:
//   Enter 0Dh, Backspace 08h, Escape 1Bh, Tab 09h, Ctrl+letter 01h-1Ah
//   extended (a zero byte, then the scan code):
//     Home 47  Up 48  PgUp 49  Left 4B  Right 4D  End 4F  Down 50  PgDn 51
//     Ins 52  Del 53  F1-F10 3B-44  Shift+F1-F10 54-5D  Shift+Tab 0F
//   the keypad's keys as the cursor keys while Num Lock is off
// Ctrl+Pause (Break) and Ctrl+C are Ctrl-Break.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

namespace sdl {

// What a key press means to the program, if anything.
std::optional<pc::Key> key_from_press(SDL_Keycode key, uint16_t modifiers);

// Appends the bytes of typed text.
void keys_from_text(std::string_view utf8, std::vector<pc::Key>& out);

// The byte of a character in code page 437, or 0 when it has none.
uint8_t cp437_byte(char32_t character);

}  // namespace sdl
