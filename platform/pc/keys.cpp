// SPDX-License-Identifier: MIT
#include "platform/pc/keys.h"

#include <array>

namespace pc {

namespace {

// Turns key text into Key records in one pass from left to right: plain characters become byte
// keys, and a name in braces is lower-cased and looked up in a constant table. The keys gather in
// a local list that is appended to the caller's only once the whole text has parsed.
struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr Key byte_key(uint8_t code) {
    return {Key::Type::byte, code};
}
constexpr Key extended_key(uint8_t scan) {
    return {Key::Type::extended, scan};
}

constexpr std::array<NamedKey, 19> named_keys = {{
    {"enter", byte_key(0x0D)},    {"esc", byte_key(0x1B)},       {"bs", byte_key(0x08)},
    {"tab", byte_key(0x09)},      {"up", extended_key(0x48)},    {"down", extended_key(0x50)},
    {"left", extended_key(0x4B)}, {"right", extended_key(0x4D)}, {"del", extended_key(0x53)},
    {"f1", extended_key(0x3B)},   {"f2", extended_key(0x3C)},    {"f3", extended_key(0x3D)},
    {"f4", extended_key(0x3E)},   {"f5", extended_key(0x3F)},    {"f6", extended_key(0x40)},
    {"f7", extended_key(0x41)},   {"f8", extended_key(0x42)},    {"f9", extended_key(0x43)},
    {"f10", extended_key(0x44)},
}};

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool parse_keys(std::string_view text, std::vector<Key>& out, std::string& error) {
    std::vector<Key> keys;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '{') {
            keys.push_back(byte_key(static_cast<uint8_t>(text[i])));
            continue;
        }
        // Tested before the search for a closing brace, so "{{}" gives a "{" key and then a plain
        // "}" key.
        if (i + 1 < text.size() && text[i + 1] == '{') {
            keys.push_back(byte_key('{'));
            ++i;
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string_view::npos) {
            error = "keys: \"{\" at position " + std::to_string(i) +
                    " has no \"}\" (a brace is \"{{\")";
            return false;
        }
        // For "{Up}" at i = 0, close is 3 and the 2 characters from 1 give "up". "{}" gives an
        // empty name, which matches nothing and is refused.
        const std::string name = lower(text.substr(i + 1, close - i - 1));
        bool known = false;
        // Kept out of the table, whose entries are byte and extended keys with a code.
        if (name == "break") {
            keys.push_back({Key::Type::ctrl_break, 0});
            known = true;
        }
        for (const NamedKey& k : named_keys) {
            if (k.name == name) {
                keys.push_back(k.key);
                known = true;
            }
        }
        if (!known) {
            error = "keys: unknown key {" + std::string(text.substr(i + 1, close - i - 1)) + "}";
            return false;
        }
        // Leaves i on the closing brace; the loop's increment steps past it.
        i = close;
    }
    out.insert(out.end(), keys.begin(), keys.end());
    return true;
}

}  // namespace pc
