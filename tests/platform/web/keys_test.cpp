// SPDX-License-Identifier: MIT
#include "platform/web/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/keys.h"

namespace {

using Type = pc::Key::Type;

// The page's keys give what the same keys give in the --keys text.
TEST(WebKeys, NamedKeysGiveTheCodesOfTheKeyText) {
    // A KeyPress is built by position: the key's name, then its flags, with the flags left out
    // keeping their defaults. Four different presses must all come out as the one {break} key. The
    // brace row expects "{{" because a single "{" opens a name such as {enter} in the key text.
    const std::vector<std::pair<web::KeyPress, std::string>> cases = {
        {{"Enter"}, "{enter}"},
        {{"Escape"}, "{esc}"},
        {{"Backspace"}, "{bs}"},
        {{"Tab"}, "{tab}"},
        {{"ArrowUp"}, "{up}"},
        {{"ArrowDown"}, "{down}"},
        {{"ArrowLeft"}, "{left}"},
        {{"ArrowRight"}, "{right}"},
        {{"Delete"}, "{del}"},
        {{"F1"}, "{f1}"},
        {{"F10"}, "{f10}"},
        {{"a"}, "a"},
        {{"Z", false, true}, "Z"},
        {{" "}, " "},
        {{"{"}, "{{"},
        {{"~"}, "~"},
        {{"c"}, "c"},
        {{"Pause", true}, "{break}"},
        {{"Cancel", true}, "{break}"},
        {{"c", true}, "{break}"},
        {{"C", true, true}, "{break}"},
    };
    for (const auto& [press, text] : cases) {
        std::vector<pc::Key> want;
        std::string error;
        // The wanted code comes from the parser instead of a literal, so the two ways of entering
        // keys cannot drift apart. A failed ASSERT ends the whole test, and the cases after it do
        // not run.
        ASSERT_TRUE(pc::parse_keys(text, want, error)) << text;
        const auto got = web::key_from_press(press);
        ASSERT_TRUE(got.has_value()) << press.key;
        EXPECT_EQ(got->type, want.at(0).type) << press.key;
        EXPECT_EQ(got->code, want.at(0).code) << press.key;
    }
}

TEST(WebKeys, KeysTheKeyTextDoesNotNameGiveTheKeyboardsScanCodes) {
    // Shifted function key n gives 0x53 + n: F2 gives 0x55 and F10 gives 0x5D.
    const std::vector<std::pair<web::KeyPress, uint8_t>> cases = {
        {{"Home"}, 0x47},
        {{"End"}, 0x4F},
        {{"PageUp"}, 0x49},
        {{"PageDown"}, 0x51},
        {{"Insert"}, 0x52},
        {{"Tab", false, true}, 0x0F},
        {{"F2", false, true}, 0x55},
        {{"F6", false, true}, 0x59},  // the scan code of "Y"
        {{"F10", false, true}, 0x5D},
    };
    for (const auto& [press, scan] : cases) {
        const auto got = web::key_from_press(press);
        ASSERT_TRUE(got.has_value()) << press.key;
        // The type must be checked beside the code, since 0x59 alone could be Shift+F6 or the
        // letter "Y".
        EXPECT_EQ(got->type, Type::extended) << press.key;
        EXPECT_EQ(got->code, scan) << press.key;
    }
}

// The browser keeps its shortcuts; what the program cannot take is not sent.
TEST(WebKeys, OtherKeysAreLeftToTheBrowser) {
    // "F0" and "F1x" probe the parsing of function key names: a number below the range, and a
    // valid start with a letter after it. The accented letter and the \x string are single
    // characters of several UTF-8 bytes.
    const std::vector<web::KeyPress> cases = {
        {"r", true},
        {"F5", true},
        {"a", false, false, true},
        {"a", false, false, false, true},
        {"F11"},
        {"F12"},
        {"Shift", false, true},
        {"Control", true},
        {"é"},
        {"\xE2\x82\xAC"},
        {"Dead"},
        {"Unidentified"},
        {"F0"},
        {"F1x"},
    };
    for (const web::KeyPress& press : cases)
        EXPECT_FALSE(web::key_from_press(press).has_value()) << press.key;
}

}  // namespace
