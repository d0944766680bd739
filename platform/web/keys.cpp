// SPDX-License-Identifier: MIT
#include "platform/web/keys.h"

#include <array>

namespace web {
namespace {

// Turns a key press, given as a key name and modifiers, into the key the machine takes, or nothing
// when there is no match. key_from_press tests from the special to the general, and the first
// match wins, so the order of its tests is part of the mapping. The names that follow no pattern
// are looked up in a table; function keys are computed.
struct Named {
    std::string_view name;
    pc::Key key;
};

constexpr pc::Key byte_key(uint8_t code) {
    return {pc::Key::Type::byte, code};
}
constexpr pc::Key extended_key(uint8_t scan) {
    return {pc::Key::Type::extended, scan};
}

constexpr std::array<Named, 14> named_keys = {{
    {"Enter", byte_key(0x0D)},
    {"Backspace", byte_key(0x08)},
    {"Escape", byte_key(0x1B)},
    {"Tab", byte_key(0x09)},
    {"Home", extended_key(0x47)},
    {"ArrowUp", extended_key(0x48)},
    {"PageUp", extended_key(0x49)},
    {"ArrowLeft", extended_key(0x4B)},
    {"ArrowRight", extended_key(0x4D)},
    {"End", extended_key(0x4F)},
    {"ArrowDown", extended_key(0x50)},
    {"PageDown", extended_key(0x51)},
    {"Insert", extended_key(0x52)},
    {"Delete", extended_key(0x53)},
}};

constexpr uint8_t f1_scan = 0x3B;
constexpr uint8_t shift_f1_scan = 0x54;
constexpr uint8_t shift_tab_scan = 0x0F;

// 1 to 10 for "F1" to "F10", else 0.
int function_key(std::string_view key) {
    // At most two digits get through, so n stays below 100 and cannot overflow.
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return 0;
    int n = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

std::optional<pc::Key> key_from_press(const KeyPress& press) {
    // Comes before the test for modifiers, which would drop these presses too.
    if (press.ctrl &&
        (press.key == "Pause" || press.key == "Cancel" || press.key == "c" || press.key == "C"))
        return pc::Key{pc::Key::Type::ctrl_break, 0};
    if (press.ctrl || press.alt || press.meta) return std::nullopt;
    if (press.key.size() == 1) {
        const auto c = uint8_t(press.key[0]);
        if (c >= 0x20 && c < 0x7F) return byte_key(c);
        return std::nullopt;
    }
    // Must precede the table, where Tab gives 0x09 whatever the state of Shift.
    if (press.key == "Tab" && press.shift) return extended_key(shift_tab_scan);
    // The codes are consecutive: F3 gives 0x3B + 3 - 1 = 0x3D, and with Shift 0x54 + 3 - 1 = 0x56.
    if (const int n = function_key(press.key))
        return extended_key(uint8_t((press.shift ? shift_f1_scan : f1_scan) + n - 1));
    for (const Named& named : named_keys)
        if (named.name == press.key) return named.key;
    return std::nullopt;
}

}  // namespace web
