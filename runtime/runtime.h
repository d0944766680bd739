// SPDX-License-Identifier: MIT
// The run-time frame: the file table, the exits and the fatal messages.
//
// Every end of the program goes through here (or graphics::fatal_msgs,
// which ends in exit_program) and ends in the platform's exit
// (platform::ProgramExit).
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

// Files the program opened through the run-time; exit_program closes them.
int open_file(std::string_view name, bool write);  // "rb" / "wb"; -1 on failure
void close_file(int handle);

// How many of the program's own handles are open, for the endurance checks.
int open_file_count();
void reset_file_table();

[[noreturn]] void exit_program(int code);
[[noreturn]] void abort_msg(std::string_view message);

// A direct exit: the "$"-terminated text through DOS function 09h, then the code.
[[noreturn]] void direct_exit(std::string_view dollar_text, uint8_t code);

// The data area, the heap and the file table back to their start values,
// as loading the program gives them.
void reset_runtime_state();

}  // namespace runtime
