// SPDX-License-Identifier: MIT
// The one interface the program speaks to: the PC it runs on.
//
// Ports, machine memory, the BIOS video calls, the DOS calls, the interrupt
// flag and the cost of the program's own work on the one virtual clock. The
// program folders include this header and nothing else of the platform; the
// emulated PC (platform/pc) implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Every end of the program (its exit, Ctrl-Break termination, a closed
// window) throws this from the platform's exit; the host catches it.
struct ProgramExit {
    int code;
};

// ---- I/O ports (8-bit). Unmodelled ports read 0xFF and ignore writes. ----
uint8_t in(uint16_t port);
void out(uint16_t port, uint8_t value);
// Reads the port until (value & mask) == want and gives that read: the same
// reads, at the same times and costs, as `while ((in(port) & mask) != want)`
// with its last read, but charged in one step where the PC can foresee them.
uint8_t poll_until(uint16_t port, uint8_t mask, uint8_t want);

// ---- The interrupt flag. A timer tick that falls due while it is clear is
// held (as the interrupt controller latches it) until sti. ----
void cli();
void sti();
bool interrupts_enabled();

// ---- Machine memory, real-mode segment:offset. ----
// Readable: the BIOS model byte F000:FFFE, the 8 x 8 character set at
// F000:FA6E, the BIOS data area (segment 0x40), the adapter ROM signature
// C000:001E. Writable: the BIOS data area bytes 0040:0065 and 0040:0066.
uint8_t peek(uint16_t segment, uint16_t offset);
uint16_t peek_word(uint16_t segment, uint16_t offset);
void poke(uint16_t segment, uint16_t offset, uint8_t value);

// Video memory: 16 KB at segment 0xB800, or the 32 KB page at 0x1800 (on the
// gate-array machine only). Any other segment gives an empty span.
std::span<uint8_t> video_memory(uint16_t segment);
// video_memory(0xB800) of the current machine, which sets it as it becomes
// current (empty while none is), for a pixel's byte reached without a call.
inline std::span<uint8_t> adapter_memory;

// ---- BIOS video services, interrupt 10h. ----
void bios_set_mode(uint8_t bios_mode);                       // AH=00h, clears video memory
void bios_set_colour(uint8_t bh, uint8_t bl);                // AH=0Bh
void bios_set_palette_register(uint8_t reg, uint8_t value);  // AX=1000h: BL=reg, BH=value
void bios_set_blink(uint8_t bl);                             // AX=1003h

// ---- DOS services, interrupt 21h. ----
// A pending Ctrl-Break is acted on at the start of a DOS call: at every call
// once checking is on, otherwise only at the console calls (08h, 09h). The
// system then issues interrupt 23h; its default handler ends the program
// with status 0.
uint8_t dos_read_key();                 // 08h: one byte, no echo; extended keys as 0, scan code
void dos_print(std::string_view text);  // 09h: writes the text up to its first '$'
void dos_set_break_check(bool on);      // 33h/01h

// Interrupt vectors hold the routine the interrupt runs. The system's own
// routines are what the vectors hold at start (a bare return for 1Ch, the
// terminate routine for 23h).
using Vector = void (*)();
Vector dos_get_vector(uint8_t interrupt);                // 35h
void dos_set_vector(uint8_t interrupt, Vector routine);  // 25h

// Files. Names are bare DOS names: no drive, no path separators, no "..";
// they are matched case-insensitively in the demo directory, and a name that
// is not there is read from the default data. Writes go to the demo
// directory only. Handles are 5 to 19 (the run-time keeps 5 to 15); -1
// reports failure.
enum class OpenMode : uint8_t { read = 0, write = 1, read_write = 2 };
enum class SeekFrom : uint8_t { start = 0, current = 1, end = 2 };
int dos_create(std::string_view name);                           // 3Ch, ordinary attributes
int dos_open(std::string_view name, OpenMode mode);              // 3Dh
int dos_read(int handle, std::span<uint8_t> buffer);             // 3Fh: bytes read, or -1
int dos_write(int handle, std::span<const uint8_t> buffer);      // 40h: bytes written, or -1
int32_t dos_seek(int handle, int32_t offset, SeekFrom from);     // 42h: new position, or -1
bool dos_close(int handle);                                      // 3Eh
bool dos_delete(std::string_view name);                          // 41h
bool dos_rename(std::string_view from, std::string_view to);     // 56h, replaces no existing file
bool dos_find_first(std::string_view name, uint8_t attributes);  // 4Eh (with 1Ah): exists?
[[noreturn]] void dos_exit(uint8_t code);                        // 4Ch
uint16_t dos_version();                                          // 30h: major in the low byte
bool dos_resize_memory(uint16_t paragraphs);                     // 4Ah, of the program's block

// The program segment prefix.
uint16_t psp_memory_top();       // PSP:0002, the paragraph above the program's memory
uint16_t psp_data_segment();     // the paragraph where the program's data area starts
std::string psp_command_tail();  // PSP:0080, at most 127 characters, without the CR

// ---- The host. ----
// A line for the host's standard error, in plain text: a fatal message, a
// store name that could not be saved. The machine itself shows nothing of it.
void report(std::string_view text);

// ---- The cost of the program's own work on the virtual clock. ----
// The emulated PC charges its own services (ports, DOS, BIOS) itself. The
// heavy routines of the program report what they did, and the PC turns it
// into time by the cost table of the machine kind.
enum class Work : uint8_t {
    delay_pass,   // one pass of the counted delay loop
    copy_byte,    // a byte moved by a block copy (draw, capture, move_bytes)
    xor_byte,     // a byte combined by exclusive-or
    shift_byte,   // a byte of a capture whose left edge is not byte-aligned
    fill_byte,    // a byte set by a fill (alloc's zeroing, clears, new pictures)
    pixel,        // a pixel through the single-pixel path
    glyph_row,    // one row of a glyph drawn in a pixel mode
    text_cell,    // a character cell written in a text mode
    unpack_byte,  // a byte written by the run-length unpacker
    random,       // one random number
    scan_step,    // one cell examined by the dissolve's phase scan
    call,         // the overhead of a call into a routine of the package
    kinds,        // not a kind: how many there are (the cost tables' size)
};

// The clock the charges move, kept by the emulated PC, so that a charge
// that reaches nothing due, with nothing watching, is a compare and an add
// in the caller. Without a machine every charge takes the long way, which
// fails there.
struct WorkClock {
    uint64_t now = 0;                      // master ticks
    uint64_t due = 0;                      // the earliest that something falls due
    bool watched = true;                   // a hook sees every charge
    const uint64_t* work_ticks = nullptr;  // the ticks of one unit, by Work
};
inline WorkClock no_work_clock;
inline WorkClock* work_clock = &no_work_clock;

// The long way: the hooks, and the interrupts and frames the charge reaches.
void spend_watched_or_due(Work work, uint32_t count);

inline void spend(Work work, uint32_t count = 1) {
    WorkClock& clock = *work_clock;
    if (!clock.watched) [[likely]] {
        const uint64_t ticks = clock.work_ticks[static_cast<size_t>(work)] * count;
        if (clock.now + ticks < clock.due) [[likely]] {
            clock.now += ticks;
            return;
        }
    }
    spend_watched_or_due(work, count);
}

// A run of charges made as one. While nothing watches, charges that reach
// nothing due only move the time: a caller may add up the ticks of a run's
// charges (work_ticks) and make them at once (spend_clear_ticks) while the
// sum stays below clear_ticks(), and hand the charge that would not to
// spend, after charging the ones before it. With a hook watching (or no
// machine) clear_ticks() is 0, and every charge goes to spend.
inline uint64_t clear_ticks() {
    const WorkClock& clock = *work_clock;
    return !clock.watched && clock.due > clock.now ? clock.due - clock.now : 0;
}
inline uint64_t work_ticks(Work work) {
    const WorkClock& clock = *work_clock;
    return clock.work_ticks ? clock.work_ticks[static_cast<size_t>(work)] : 0;
}
inline void spend_clear_ticks(uint64_t ticks) {
    work_clock->now += ticks;
}

}  // namespace platform
