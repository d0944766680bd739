// SPDX-License-Identifier: MIT
// The key text of --keys and of the tests: the keys typed, in order.
//
// Characters stand for themselves, byte for byte. In braces: {enter} {esc}
// {bs} {tab} as their bytes; {up} {down} {left} {right} {del} {f1}..{f10} as
// extended keys with their scan codes; {break} for Ctrl-Break; "{{" is a
// brace. Names in braces may be in either case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

namespace pc {

// Appends the keys of text to out. A bad text gives false, a one-line error
// and out unchanged.
bool parse_keys(std::string_view text, std::vector<Key>& out, std::string& error);

}  // namespace pc
