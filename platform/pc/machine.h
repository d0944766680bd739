// SPDX-License-Identifier: MIT
// The emulated PC: what the program relies on, and nothing more.
//
// One Machine is current at a time; the functions of platform/platform.h
// act on it. Its clock moves only when the program spends time (a port
// access, a DOS call, the work reported through platform::spend); when it
// crosses a timer-0 period with interrupts enabled the timer service runs,
// and with it the 1Ch hook, synchronously on the one thread. Front ends see
// the machine through its outputs (video memory and adapter registers, the
// speaker timeline) and feed its inputs (keys, Ctrl-Break).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace pc {

enum class Kind : uint8_t { pc, jr, at };
enum class Adapter : uint8_t { cga, enhanced };

// Virtual time counts master-clock ticks: the 14.31818 MHz crystal from
// which the 8088's clock (/3), the 8253's input (/12) and the display's
// dot clock (/1 in 80-column modes) are all derived.
constexpr uint64_t master_hz = 14'318'180;
constexpr uint64_t master_per_pit = 12;  // 8253 input: 1,193,182 Hz (rounded)
constexpr uint64_t master_per_line = 912;
constexpr uint64_t lines_per_frame = 262;
constexpr uint64_t master_per_frame = master_per_line * lines_per_frame;  // 59.92 frames/s

constexpr uint64_t master_per_cpu_clock = 3;  // the 8088 of the pc and the jr: 4.77 MHz

// The enhanced adapter's ROM carries its maker's three-letter mark at
// C000:001E; the graphics package compares these same bytes.
constexpr std::array<uint8_t, 3> enhanced_signature = {'E', 'G', 'A'};

inline double seconds(uint64_t master_ticks) {
    return double(master_ticks) / double(master_hz);
}
inline uint64_t master_ticks(double seconds) {
    return uint64_t(seconds * double(master_hz) + 0.5);
}

// A key as the keyboard gives it to the program.
struct Key {
    enum class Type : uint8_t { byte, extended, ctrl_break };
    Type type = Type::byte;
    uint8_t code = 0;  // the character, or the scan code of an extended key
};

// The state of the speaker after a change: port 0x61 and timer 2.
struct SpeakerEvent {
    uint64_t time;     // master ticks
    uint8_t port61;    // bit 0: timer-2 gate, bit 1: speaker data
    uint16_t divisor;  // timer 2 count, 0 meaning 65,536
    uint8_t timer2_mode;
};

// What the display adapter shows: everything a renderer needs.
struct DisplayState {
    uint8_t bios_mode = 3;
    uint8_t mode_control = 0;        // 0x3D8
    uint8_t colour_select = 0;       // 0x3D9
    std::array<uint8_t, 18> crtc{};  // CRT controller registers 0x00-0x11
    // Gate array / enhanced adapter: the 16 palette registers and the border,
    // as colour numbers 0-15 of the RGBI set (the enhanced adapter's 6-bit
    // values as its 200-line display shows them: bit 4 is the intensity).
    std::array<uint8_t, 17> palette_regs{};
    bool palette_regs_active = false;  // the machine has palette registers
    bool blink = false;                // attribute bit 7 blinks instead of bright background
    std::span<const uint8_t> vram;     // the video memory the mode displays
};

// The files the program may read that are not in the demo directory.
struct DataFile {
    std::string name;  // lower case
    std::span<const uint8_t> bytes;
};

// A step of the DOS file layer on a name of the demo directory, which
// Config::file_hook sees just before the host acts (the name is empty for
// the directory itself).
enum class FileStep : uint8_t { list, open, create, remove, rename, sync };

struct Config {
    Kind kind = Kind::pc;
    Adapter adapter = Adapter::cga;
    std::filesystem::path demo_dir;                 // the program's current directory
    std::optional<std::filesystem::path> data_dir;  // --data: default data from here
    std::vector<DataFile> builtin;                  // otherwise from here
    std::string command_tail;                       // the words left after the host options
    FILE* trace = nullptr;                          // one line per event, when set
    bool trace_ticks = false;
    // Sees the DOS console text (09h, writes to handles 0-2) as the BIOS
    // teletype draws it on the emulated screen; tests keep it. The host shows
    // the console on that screen only: the program reports its fatal texts to
    // the host itself (platform::report).
    std::function<void(std::string_view)> console;
    // Where platform::report lines go (without their line end); default: the
    // host's standard error, one line each.
    std::function<void(std::string_view)> report;
    // Sees every port access (after it acted, before its cost is charged);
    // tests keep a log with it.
    std::function<void(uint64_t time, uint16_t port, uint8_t value, bool write)> port_hook;
    // Sees every report of the program's work (platform::spend) before it is
    // charged; the benchmarks count with it.
    std::function<void(platform::Work work, uint32_t count)> work_hook;
    // Sees every step of the file layer in the demo directory; tests change
    // the directory with it between one step and the next.
    std::function<void(FileStep step, std::string_view name)> file_hook;
};

// Whether a machine of the kind ever had the adapter: empty when it did,
// else why not, in one line. The jr has its own display, its video gate
// array, and no slot for another adapter; the pc and the at take either.
std::string impossible_machine(Kind kind, Adapter adapter);

class Machine;

// A front end: the window, or the headless recorder.
class Frontend {
  public:
    virtual ~Frontend() = default;
    // The clock crossed the start of a display frame.
    virtual void frame(Machine&) {}
    // The program waits for a key and none is typed ahead. Return it;
    // advance the machine's clock (Machine::idle) for as long as the wait
    // lasts. By default the machine waits, frame by frame, until the front
    // end pushes a key (Machine::push_key) or a Ctrl-Break is pending.
    virtual Key next_key(Machine& machine);
};

class Machine {
  public:
    // A machine that never existed (impossible_machine) is refused with
    // std::invalid_argument.
    Machine(Config config, Frontend& frontend);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const Config& config() const;
    uint64_t now() const;                                 // master ticks since the start
    void idle(uint64_t ticks);                            // time passes with the program waiting
    void charge(uint64_t ticks);                          // time spent by the program's work
    void at(uint64_t when, std::function<void()> event);  // runs once the clock reaches it

    void press_break();  // Ctrl-Break: pending until DOS sees it
    bool break_pending() const;
    // A key the user typed, into the BIOS's type-ahead (see keyboard.h): at
    // most 15 wait there; Ctrl-Break drops them and ends a wait for a key,
    // or else is pending for DOS.
    void push_key(Key key);
    // The Pause key (Ctrl+Pause is Ctrl-Break, a key): the program stops at
    // its next display frame and stays there, the timer interrupt and its
    // hook running on as under the BIOS's pause, until the next key pushed,
    // which ends the pause and is not typed.
    void press_pause();
    bool paused() const;
    // DOS has acted on a Ctrl-Break (issued interrupt 23h): the run's end, if
    // it ends, is the break's.
    bool break_issued() const;

    // Adds a file to the default data served after the demo directory and
    // Config::data_dir; the bytes must outlive the machine.
    void add_data_file(DataFile file);

    DisplayState display() const;
    // Every change of the speaker (0x61 bits 0 and 1, timer 2's count or
    // mode), in time order; the first entry is the state at power-on (0x61 =
    // 0, timer 2 in mode 3 with the BIOS's beep count 0x0533).
    const std::vector<SpeakerEvent>& speaker() const;
    // The number of changes forgotten before speaker()[0].
    uint64_t speaker_base() const;
    // The timeline's readers (a sound device, a recording) render it as demo
    // time passes and say how many changes they have rendered, counted from
    // the first ever; what every reader has rendered is forgotten (never the
    // last change, which is the speaker's state now), so the timeline stays
    // short however long the run. Without readers it is kept whole.
    size_t add_speaker_reader();
    void speaker_rendered(size_t reader, uint64_t changes);
    bool speaker_has_readers() const;
    // Forgets the first count changes (never the last) when nobody reads.
    void drop_speaker_events(size_t count);
    uint16_t cursor_location() const;  // CRT registers 0x0E/0x0F

    // Everything else (ports, memory, BIOS, DOS) is reached through
    // platform/platform.h while this machine is current.
    struct Impl;
    Impl& impl();

  private:
    Impl* impl_;
};

// The machine the platform functions act on. A new Machine makes itself
// current when none is; destroying the current Machine leaves none current.
Machine& current();
void make_current(Machine* machine);
bool has_current();

// What the interrupt vectors 1Ch (a bare return) and 23h (end the program,
// status 0) hold at start; nullptr for the other vectors.
platform::Vector system_routine(uint8_t interrupt);

}  // namespace pc
