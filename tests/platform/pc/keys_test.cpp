// SPDX-License-Identifier: MIT
// The key text of --keys: characters, named keys in braces, errors.
#include "platform/pc/keys.h"

#include <gtest/gtest.h>

namespace {

using pc::Key;
using Type = pc::Key::Type;

// Pairs each key's type with its code so a whole parse compares as one vector. A failed parse is
// reported with the parser's message, but the caller's comparison still runs.
std::vector<std::pair<Type, uint8_t>> parsed(std::string_view text) {
    std::vector<Key> keys;
    std::string error;
    EXPECT_TRUE(pc::parse_keys(text, keys, error)) << error;
    std::vector<std::pair<Type, uint8_t>> out;
    for (const Key& k : keys) out.emplace_back(k.type, k.code);
    return out;
}

TEST(KeyText, CharactersAndNamedKeys) {
    struct Case {
        const char* text;
        std::vector<std::pair<Type, uint8_t>> keys;
    };
    // A doubled brace gives one literal '{', so "{{enter}" is seven plain bytes, not Enter; a lone
    // '}' needs no doubling. Function keys count up from 0x3B: f10 is 0x3B + 9 = 0x44.
    const Case cases[] = {
        {"", {}},
        {"yN }", {{Type::byte, 'y'}, {Type::byte, 'N'}, {Type::byte, ' '}, {Type::byte, '}'}}},
        {"{enter}{esc}{bs}{tab}",
         {{Type::byte, 0x0D}, {Type::byte, 0x1B}, {Type::byte, 0x08}, {Type::byte, 0x09}}},
        {"{up}{down}{left}{right}{del}",
         {{Type::extended, 0x48},
          {Type::extended, 0x50},
          {Type::extended, 0x4B},
          {Type::extended, 0x4D},
          {Type::extended, 0x53}}},
        {"{f1}{F2}{f10}", {{Type::extended, 0x3B}, {Type::extended, 0x3C}, {Type::extended, 0x44}}},
        {"{break}", {{Type::ctrl_break, 0}}},
        {"{{enter}",
         {{Type::byte, '{'},
          {Type::byte, 'e'},
          {Type::byte, 'n'},
          {Type::byte, 't'},
          {Type::byte, 'e'},
          {Type::byte, 'r'},
          {Type::byte, '}'}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.keys) << c.text;
}

TEST(KeyText, BadTextGivesOneLineAndNoKeys) {
    // The "ab" and "x" before the bad brace are valid keys, yet they must not be delivered either.
    for (const char* text : {"ab{enter", "{}", "{f11}", "x{ up}", "{"}) {
        // Starts with one key, so the size check catches a failed parse that clears the list as
        // well as one that appends.
        std::vector<Key> keys(1);
        std::string error;
        EXPECT_FALSE(pc::parse_keys(text, keys, error)) << text;
        EXPECT_EQ(keys.size(), 1u) << text;
        EXPECT_FALSE(error.empty());
        // Even a trailing newline fails this.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
