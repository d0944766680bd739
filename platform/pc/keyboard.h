// The keyboard as the BIOS keeps it: the keys typed ahead, fifteen at most
// (a sixteenth is refused, as the BIOS's buffer of 16 words holds 15). A
// front end pushes what the user types (Machine::push_key); DOS takes the
// keys in order. Ctrl-Break drops what was typed ahead; while the program
// waits for a key it ends the wait as the key itself, otherwise it makes a
// break pending for DOS.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/pc/machine.h"

namespace pc {

constexpr size_t typeahead_keys = 15;

struct Keyboard {
    std::deque<Key> typeahead;
    bool waiting = false;  // the program waits for a key

    // False for a Ctrl-Break that DOS is to see as a pending break.
    bool push(Key key) {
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
