// SPDX-License-Identifier: MIT
// DOS: the keyboard and console calls, Ctrl-Break (see dos.h), the
// interrupt vectors, the exit, and what the start-up asks of it (version,
// memory, the program segment prefix). The file calls are in files.cpp.
//
// The console (09h, writes to handles 0-2) is drawn by the BIOS teletype at
// the BIOS cursor (teletype.cpp); DOS expands tabs on the way.
#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

// Where this DOS loads the program: its segment prefix, the data area past
// about 21 KB of code, and the top of a 640 KB machine.
constexpr uint16_t psp_segment = 0x0B52;
constexpr uint16_t data_segment = 0x1184;
constexpr uint16_t memory_top = 0xA000;

const char* vector_owner(uint8_t interrupt, platform::Vector routine) {
    if (!routine) return "none";
    return routine == system_routine(interrupt) ? "system" : "program";
}

}  // namespace

void Machine::Impl::dos_enter(uint8_t function) {
    const bool console_call = function == 0x08 || function == 0x09;
    if (dos.break_pending && (dos.break_check || console_call)) issue_break();
    run_cpu(cost.dos_call);
}

void Machine::Impl::issue_break() {
    dos.break_pending = false;
    dos.break_issued = true;
    dos.bytes.clear();  // DOS drops what was typed ahead
    platform::Vector routine =
        dos.vectors[break_vector] ? dos.vectors[break_vector] : system_routine(break_vector);
    log("break 23 %s", vector_owner(break_vector, routine));
    routine();
}

Key Machine::Impl::wait_for_key() {
    struct Waiting {
        bool& flag;
        explicit Waiting(bool& f) : flag(f) { flag = true; }
        ~Waiting() { flag = false; }
    } waiting(keyboard.waiting);
    // A Ctrl-Break pressed while the program was busy ends the wait, as the
    // keyboard's break code ends DOS's. The front end sees each frame.
    while (keyboard.typeahead.empty() && !dos.break_pending)
        idle_until(clock.now + master_per_frame);
    if (keyboard.typeahead.empty()) return {Key::Type::ctrl_break, 0};
    const Key key = keyboard.typeahead.front();
    keyboard.typeahead.pop_front();
    return key;
}

void Machine::Impl::console(std::string_view text) {
    if (config.console) config.console(text);
    for (const char c : text) {
        if (c != '\t') {
            teletype(uint8_t(c));
            continue;
        }
        // DOS's console expands a tab to the next column that is a multiple of 8.
        do {
            teletype(' ');
        } while (memory.bios_data[bda_cursor_positions] % 8 != 0);
    }
}

}  // namespace pc

namespace platform {

uint8_t dos_read_key() {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x08);
    for (;;) {
        if (!m.dos.bytes.empty()) {
            const uint8_t byte = m.dos.bytes.front();
            m.dos.bytes.pop_front();
            m.log("dos 08 %02x", unsigned(byte));
            return byte;
        }
        pc::Key key;
        if (!m.keyboard.typeahead.empty()) {
            key = m.keyboard.typeahead.front();
            m.keyboard.typeahead.pop_front();
        } else {
            key = m.frontend.next_key(m.self);
        }
        switch (key.type) {
            case pc::Key::Type::byte:
                m.log("key %02x", unsigned(key.code));
                if (key.code == pc::ctrl_c) {
                    m.issue_break();
                } else {
                    m.dos.bytes.push_back(key.code);
                }
                break;
            case pc::Key::Type::extended:
                m.log("key 00 %02x", unsigned(key.code));
                m.dos.bytes.push_back(0);
                m.dos.bytes.push_back(key.code);
                break;
            case pc::Key::Type::ctrl_break:
                m.log("key break");
                m.dos.break_pending = true;
                m.issue_break();
                break;
        }
    }
}

void dos_print(std::string_view text) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x09);
    // Safe form: a text without its '$' ends at its end, not somewhere in memory.
    const size_t end = text.find('$');
    const std::string_view shown = text.substr(0, end);
    m.log("dos 09 %zx", shown.size());
    m.console(shown);
    m.run_cpu(m.cost.bios_call * shown.size());  // a teletype call per character
}

void dos_set_break_check(bool on) {
    pc::Machine::Impl& m = pc::board();
    m.run_cpu(m.cost.dos_call);  // 33h itself does not look for a break
    m.dos.break_check = on;
    m.log("dos 33 %x", unsigned(on));
}

Vector dos_get_vector(uint8_t interrupt) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x35);
    const Vector routine = m.dos.vectors[interrupt];
    m.log("vector %02x get %s", unsigned(interrupt), pc::vector_owner(interrupt, routine));
    return routine;
}

void dos_set_vector(uint8_t interrupt, Vector routine) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x25);
    m.dos.vectors[interrupt] = routine;
    m.log("vector %02x set %s", unsigned(interrupt), pc::vector_owner(interrupt, routine));
}

void dos_exit(uint8_t code) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x4C);
    m.files.close_all();
    m.log("exit %x", unsigned(code));
    m.trace.flush();
    throw ProgramExit{code};
}

uint16_t dos_version() {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x30);
    m.log("dos 30 1e03");
    return 0x1E03;  // 3.30
}

bool dos_resize_memory(uint16_t paragraphs) {
    pc::Machine::Impl& m = pc::board();
    m.dos_enter(0x4A);
    const bool ok = paragraphs <= pc::memory_top - pc::psp_segment;
    m.log("dos 4a %x %s", unsigned(paragraphs), ok ? "ok" : "fail");
    return ok;
}

uint16_t psp_memory_top() {
    return pc::memory_top;
}
uint16_t psp_data_segment() {
    return pc::data_segment;
}

std::string psp_command_tail() {
    const std::string& tail = pc::board().config.command_tail;
    return tail.substr(0, 127);
}

}  // namespace platform
