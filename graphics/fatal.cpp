// SPDX-License-Identifier: MIT
// fatal_msgs: the texts through the screen's write entry, then the run-time's exit.
#include "graphics/fatal.h"

#include <cstdint>
#include <span>
#include <string>

#include "graphics/modes.h"
#include "graphics/text.h"
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace graphics {

void fatal_msgs(std::initializer_list<std::string_view> texts) {
    set_mode(1);
    set_no_retrace_wait(1);
    std::string joined;
    for (const std::string_view text : texts) {
        print_string(text);
        joined += text;
    }
    const uint8_t newline = '\n';
    write_handle(1, std::span<const uint8_t>(&newline, 1));
    platform::report(joined);
    runtime::exit_program(0);
}

}  // namespace graphics
