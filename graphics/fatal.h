// SPDX-License-Identifier: MIT
// The run-time's message exit on the screen: mode 1 (40-column colour text),
// the texts at the cursor, a newline, then exit status 0. Used where a
// picture cannot be loaded ("Can't PLOAD name").
#pragma once

#include <initializer_list>
#include <string_view>

namespace graphics {

[[noreturn]] void fatal_msgs(std::initializer_list<std::string_view> texts);

}  // namespace graphics
