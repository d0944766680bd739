// SPDX-License-Identifier: MIT
// The run-time's file table, exit_program and the message exits.
#include "runtime/runtime.h"

#include <array>
#include <string>

#include "platform/platform.h"
#include "runtime/heap.h"

namespace runtime {

namespace {

// The run-time keeps 16 handles; 0 to 4 are the system's, 5 to 15 the program's.
constexpr int first_program_handle = 5;
constexpr int file_table_size = 16;
std::array<bool, file_table_size> open_handles{};

}  // namespace

void reset_file_table() {
    open_handles = {};
}

int open_file(std::string_view name, bool write) {
    const int handle =
        write ? platform::dos_create(name) : platform::dos_open(name, platform::OpenMode::read);
    if (handle < 0) return -1;
    if (handle >= file_table_size) {
        // The table is full: the run-time cannot keep the handle, so it gives it back.
        platform::dos_close(handle);
        return -1;
    }
    open_handles[static_cast<size_t>(handle)] = true;
    return handle;
}

void close_file(int handle) {
    if (handle < first_program_handle || handle >= file_table_size) return;
    if (!open_handles[static_cast<size_t>(handle)]) return;
    // The entry goes only once DOS has closed the file: a Ctrl-Break taken at
    // the start of the close ends the program, whose exit closes it then.
    platform::dos_close(handle);
    open_handles[static_cast<size_t>(handle)] = false;
}

int open_file_count() {
    int count = 0;
    for (const bool open : open_handles) count += open ? 1 : 0;
    return count;
}

void exit_program(int code) {
    for (int handle = first_program_handle; handle < file_table_size; ++handle) close_file(handle);
    platform::dos_exit(static_cast<uint8_t>(code));
}

void direct_exit(std::string_view dollar_text, uint8_t code) {
    platform::dos_print(dollar_text);
    std::string plain(dollar_text.substr(0, dollar_text.find('$')));
    while (!plain.empty() && (plain.front() == '\n' || plain.front() == '\r')) plain.erase(0, 1);
    platform::report(plain);
    platform::dos_exit(code);
}

void abort_msg(std::string_view message) {
    platform::dos_print("\r\nABORT:- $");
    std::string text(message);
    text += '$';
    platform::dos_print(text);
    platform::dos_print("\r\n$");
    platform::report("ABORT:- " + std::string(message));
    exit_program(255);
}

void reset_runtime_state() {
    data_area.fill(0);
    heap = HeapState{};
    reset_file_table();
}

}  // namespace runtime
