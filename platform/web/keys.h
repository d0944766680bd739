// SPDX-License-Identifier: MIT
// The keyboard as DOS reads it, from the page's key presses: the DOM's key
// name and modifiers turned into the key the program gets.
//
//   a printable ASCII character    its byte (the program takes no others)
//   Enter 0Dh, Backspace 08h, Escape 1Bh, Tab 09h
//   extended (a zero byte, then the scan code):
//     Home 47  ArrowUp 48  PageUp 49  ArrowLeft 4B  ArrowRight 4D  End 4F
//     ArrowDown 50  PageDown 51  Insert 52  Delete 53  F1-F10 3B-44
//     Shift+F1-F10 54-5D  Shift+Tab 0F
//   Ctrl+Pause (the DOM's "Pause" or "Cancel") and Ctrl+C: Ctrl-Break
// Other keys with Ctrl, Alt or Meta stay the browser's (reload, find, ...).
// The keypad gives the cursor keys' names while Num Lock is off.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc/machine.h"

namespace web {

struct KeyPress {
    std::string_view key;  // KeyboardEvent.key
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
};

// What a key press means to the program, if anything.
std::optional<pc::Key> key_from_press(const KeyPress& press);

}  // namespace web
