// The run-time frame: start-up, the file table, the exits and the fatal messages.
//
// Every end of the program goes through here or through the direct exits of
// the heap, and ends in the platform's exit (platform::ProgramExit).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace control {

// The start-up: the memory check, zeroing the program's state, splitting the
// command tail into at most 30 words; then demo_main. Does not return.
[[noreturn]] void start();

// Resets every subsystem's global state to its start values, as loading the
// program does. Tests call it before each case.
void reset_program_state();

// Files the program opened through the run-time; exit_program closes them.
int open_file(std::string_view name, bool write);  // "rb" / "wb"; -1 on failure
void close_file(int handle);

[[noreturn]] void exit_program(int code);
[[noreturn]] void abort_msg(std::string_view message);
[[noreturn]] void fatal_msgs(std::initializer_list<std::string_view> texts);

// A direct exit: the "$"-terminated text through DOS function 09h, then the code.
[[noreturn]] void direct_exit(std::string_view dollar_text, uint8_t code);

}  // namespace control
