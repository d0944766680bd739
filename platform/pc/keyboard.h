// SPDX-License-Identifier: MIT
// The keyboard as the BIOS keeps it: the keys typed ahead, fifteen at most
// (a sixteenth is refused, as the BIOS's buffer of 16 words holds 15). A
// front end pushes what the user types (Machine::push_key); DOS takes the
// keys in order. Ctrl-Break drops what was typed ahead; while the program
// waits for a key it ends the wait as the key itself, otherwise it makes a
// break pending for DOS. Pause holds the program until the next key.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/pc/machine.h"

namespace pc {

constexpr size_t typeahead_keys = 15;

struct Keyboard {
    std::deque<Key> typeahead;
    bool waiting = false;  // the program waits for a key
    // The Pause key: the BIOS's keyboard routine holds the program, with
    // interrupts enabled (the timer and its hook run on), until the next
    // key, which it keeps for itself; Ctrl-Break ends the pause as a break.
    bool paused = false;

    // False for a Ctrl-Break that DOS is to see as a pending break.
    bool push(Key key) {
        if (paused) {
            paused = false;
            if (key.type != Key::Type::ctrl_break) return true;
        }
        if (key.type == Key::Type::ctrl_break) {
            typeahead.clear();
            if (!waiting) return false;
            typeahead.push_back(key);
            return true;
        }
        if (typeahead.size() < typeahead_keys) typeahead.push_back(key);
        return true;
    }
};

}  // namespace pc
