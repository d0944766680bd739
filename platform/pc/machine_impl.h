// The inside of the emulated PC: the state of its parts, shared by the
// sources of platform/pc (the clock and interrupts, the ports, memory and
// the BIOS, DOS and its files). Nothing outside platform/pc includes it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/timing.h"
#include "platform/pc/trace.h"

namespace pc {

constexpr uint64_t never = UINT64_MAX;

// One channel of the 8253.
struct TimerChannel {
    uint8_t mode = 3;
    uint8_t access = 3;    // 1 low byte, 2 high byte, 3 low then high
    uint16_t divisor = 0;  // 0 counts as 65,536
    bool write_high_next = false;
    bool read_high_next = false;
    bool waiting_for_count = false;  // a control word came, its count not yet
    uint8_t low_written = 0;
    bool latched = false;
    uint16_t latch = 0;
    uint64_t loaded_at = 0;  // master ticks
};

// An open file of the program.
struct OpenFile {
    std::string name;
    FILE* host = nullptr;              // demo directory or Config::data_dir
    std::filesystem::path path;        // of host, for truncation
    std::span<const uint8_t> builtin;  // default data in memory
    bool builtin_file = false;
    bool can_read = false;
    bool can_write = false;
    int64_t position = 0;
};

constexpr int first_handle = 5;
constexpr int handle_count = 20;  // DOS's table of a process: 0-4 are the devices

struct Machine::Impl {
    Impl(Machine& self, Config config, Frontend& frontend);
    ~Impl();

    Machine& self;
    Config config;
    Frontend& frontend;
    const Costs& cost;
    Trace trace;

    // ---- The clock (machine.cpp) ----
    uint64_t now = 0;
    uint64_t next_frame = 0;
    uint64_t next_timer = never;  // the next interrupt edge of timer 0
    std::multimap<uint64_t, std::function<void()>> events;

    void run_cpu(uint64_t ticks);  // the program's work: interrupts extend it
    void idle_until(uint64_t when);
    uint64_t next_due() const;
    void dispatch_due();

    // ---- Interrupts (machine.cpp) ----
    bool interrupt_flag = true;
    bool timer_pending = false;  // the 8259's request latch for timer 0
    bool in_service = false;     // the timer service runs
    bool eoi_sent = false;
    void timer_edge();
    void deliver_pending();
    void timer_service();

    // ---- Ports (ports.cpp) ----
    std::array<TimerChannel, 3> timers{};
    uint8_t port61 = 0;
    std::vector<SpeakerEvent> speaker;
    uint8_t crtc_index = 0;
    std::array<uint8_t, 18> crtc{};
    uint8_t mode_control = 0;
    uint8_t colour_select = 0;
    bool gate_address_next = true;
    uint8_t gate_index = 0;
    std::array<uint8_t, 32> gate_regs{};         // 0x10-0x1F are the palette
    std::array<uint8_t, 17> enhanced_palette{};  // 0-15 and the border, 6-bit values
    bool enhanced_blink = true;
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    void timer_control(uint8_t value);
    void timer_write(int channel, uint8_t value);
    uint8_t timer_read(int channel);
    uint16_t timer_count(const TimerChannel& channel) const;
    void timer_loaded(int channel, bool restart);
    void reschedule_timer0(bool restart);
    void record_speaker();
    uint8_t status() const;

    // ---- Memory and the BIOS (memory.cpp, bios.cpp) ----
    std::array<uint8_t, 256> bios_data{};
    std::vector<uint8_t> vram = std::vector<uint8_t>(0x4000);     // B800
    std::vector<uint8_t> jr_page = std::vector<uint8_t>(0x8000);  // 1800, jr only
    uint8_t bios_mode = 3;
    void power_on();
    void set_mode(uint8_t bios_mode, bool charge);
    void teletype(uint8_t code);  // teletype.cpp
    uint8_t peek(uint32_t linear) const;
    void poke(uint32_t linear, uint8_t value);
    uint16_t data_word(uint16_t offset) const;
    void set_data_word(uint16_t offset, uint16_t value);
    bool has_palette_regs() const {
        return config.kind == Kind::jr || config.adapter == Adapter::enhanced;
    }

    // ---- DOS (dos.cpp, files.cpp) ----
    std::deque<uint8_t> keys;
    bool break_pending = false;
    bool break_check = false;
    std::array<platform::Vector, 256> vectors{};
    std::array<OpenFile, handle_count> files{};
    std::array<bool, handle_count> open{};
    void dos_enter(uint8_t function);  // the cost, then a pending Ctrl-Break
    void issue_break();
    void close_all_files();
    void console(std::string_view text);  // DOS's console output, through the teletype

    // A trace line, when tracing.
    template <class... Args>
    void log(const char* format, Args... args) {
        if (!trace.on()) return;
        if constexpr (sizeof...(Args) == 0) {
            trace.line(now, format);
        } else {
            char text[256];
            std::snprintf(text, sizeof text, format, args...);
            trace.line(now, text);
        }
    }
};

}  // namespace pc
