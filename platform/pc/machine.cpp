// SPDX-License-Identifier: MIT
// The machine, its one clock and the timer interrupt.
//
// Time moves in two ways. The program's work (run_cpu) lasts so many ticks
// of its own: an interrupt service that falls inside it pushes its end out,
// as it would steal the processor. Waiting (idle_until) ends at a fixed
// time whatever runs meanwhile. Both walk from one due thing to the next:
// a display frame, a timer-0 edge, an event of Machine::at. The timer
// service itself spends time through run_cpu, so these loops are entered
// again from inside; they keep all their state in the machine for that.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

Machine* current_machine = nullptr;

void set_current(Machine* machine) {
    current_machine = machine;
    current_board = machine ? &machine->impl() : nullptr;
    platform::work_clock = machine ? &machine->impl().clock : &platform::no_work_clock;
    platform::adapter_memory =
        machine ? std::span<uint8_t>(machine->impl().memory.vram) : std::span<uint8_t>();
}

// The time-of-day count's day: 1,573,040 ticks of 65,536 timer counts.
constexpr uint32_t ticks_per_day = 0x1800B0;

void system_timer_hook() {}  // the system's 1Ch: a bare return

void system_break_routine() {
    // The system's 23h: end the program, as DOS does, with status 0.
    Machine::Impl& m = current().impl();
    m.log("break 23 terminate");
    m.files.close_all();
    m.log("exit 0");
    m.trace.flush();
    throw platform::ProgramExit{0};
}

}  // namespace

platform::Vector system_routine(uint8_t interrupt) {
    if (interrupt == timer_hook_vector) return system_timer_hook;
    if (interrupt == break_vector) return system_break_routine;
    return nullptr;
}

Machine::Impl::Impl(Machine& machine, Config configuration, Frontend& front)
    : self(machine),
      config(std::move(configuration)),
      frontend(front),
      cost(costs(config.kind)),
      trace(config.trace) {
    clock.watched = trace.on() || config.port_hook || config.work_hook;
    clock.work_ticks = cost.work.data();
    if (!config.report) {
        config.report = [](std::string_view text) { std::cerr << text << '\n' << std::flush; };
    }
    interrupts.attach(bus);
    timer.attach(bus);
    speaker.attach(bus);
    adapter.attach(bus);
    if (config.kind == Kind::jr) gate_array.attach(bus);
    dos.vectors[timer_hook_vector] = system_timer_hook;
    dos.vectors[break_vector] = system_break_routine;
    power_on();
}

// ---- The clock ----

void Machine::Impl::dispatch_due() {
    if (clock.next_frame <= clock.now) {
        clock.set_next_frame(clock.next_frame + master_per_frame);
        frontend.frame(self);
        if (keyboard.paused && !interrupts.in_service && !holding_pause) hold_pause();
        return;
    }
    if (clock.next_timer <= clock.now) {
        timer_edge();
        return;
    }
    if (!clock.events.empty() && clock.events.begin()->first <= clock.now) clock.take_event()();
}

void Machine::Impl::hold_pause() {
    // The BIOS's pause loop: time passes, interrupts are served, the
    // program does not go on.
    holding_pause = true;
    while (keyboard.paused) idle_until(clock.now + master_per_frame);
    holding_pause = false;
}

void Machine::Impl::run_cpu_through(uint64_t ticks) {
    uint64_t remaining = ticks;
    for (;;) {
        const uint64_t due = clock.due;
        if (due > clock.now && due - clock.now > remaining) {
            clock.now += remaining;
            return;
        }
        if (due > clock.now) {
            remaining -= due - clock.now;
            clock.now = due;
        }
        dispatch_due();
    }
}

void Machine::Impl::idle_until(uint64_t when) {
    for (;;) {
        const uint64_t due = clock.due;
        if (due > when) break;
        if (due > clock.now) clock.now = due;
        dispatch_due();
    }
    if (clock.now < when) clock.now = when;
}

// ---- The timer interrupt ----

void Machine::Impl::timer_edge() {
    timer.edge();
    interrupts.requested = true;
    deliver_pending();
}

void Machine::Impl::deliver_pending() {
    // The 8259 holds one request while the flag is clear or the service runs.
    while (interrupts.requested && interrupt_flag && !interrupts.in_service) {
        interrupts.requested = false;
        timer_service();
    }
}

void Machine::Impl::timer_service() {
    struct InService {
        Machine::Impl& m;
        bool saved_flag;
        explicit InService(Machine::Impl& machine)
            : m(machine), saved_flag(machine.interrupt_flag) {
            m.interrupts.in_service = true;
            m.interrupts.eoi_sent = false;
            m.interrupt_flag = false;  // an interrupt gate
        }
        ~InService() {
            m.interrupt_flag = saved_flag;  // iret
            m.interrupts.in_service = false;
        }
    } guard(*this);

    // The time-of-day count; at 24 hours it wraps and flags the new day.
    uint32_t count = uint32_t(memory.data_word(bda_tick_count)) |
                     uint32_t(memory.data_word(bda_tick_count + 2)) << 16;
    if (++count >= ticks_per_day) {
        count = 0;
        memory.bios_data[bda_new_day] = 1;
    }
    memory.set_data_word(bda_tick_count, uint16_t(count));
    memory.set_data_word(bda_tick_count + 2, uint16_t(count >> 16));
    if (config.trace_ticks) log("tick %x", unsigned(count));
    run_cpu(cost.timer_service);
    if (const platform::Vector hook = dos.vectors[timer_hook_vector]) hook();
    interrupts.eoi_sent = true;  // the service's own end of interrupt, when the routine sent none
}

// ---- Machine ----

std::string impossible_machine(Kind kind, Adapter adapter) {
    if (kind == Kind::jr && adapter == Adapter::enhanced)
        return "the jr has its own display, its video gate array, and takes no enhanced "
               "adapter: that one is for the pc and the at";
    return {};
}

Machine::Machine(Config config, Frontend& frontend) {
    if (const std::string why = impossible_machine(config.kind, config.adapter); !why.empty())
        throw std::invalid_argument(why);
    impl_ = new Impl(*this, std::move(config), frontend);
    if (!current_machine) set_current(this);
}

Machine::~Machine() {
    if (current_machine == this) set_current(nullptr);
    delete impl_;
}

const Config& Machine::config() const {
    return impl_->config;
}
uint64_t Machine::now() const {
    return impl_->clock.now;
}
void Machine::idle(uint64_t ticks) {
    impl_->idle_until(impl_->clock.now + ticks);
}
void Machine::charge(uint64_t ticks) {
    impl_->run_cpu(ticks);
}
void Machine::at(uint64_t when, std::function<void()> event) {
    impl_->clock.add_event(when, std::move(event));
}

void Machine::press_break() {
    impl_->dos.break_pending = true;
    impl_->log("break pending");
}
bool Machine::break_pending() const {
    return impl_->dos.break_pending;
}

void Machine::push_key(Key key) {
    if (impl_->keyboard.paused) impl_->log("pause ends");
    if (!impl_->keyboard.push(key)) press_break();
}

void Machine::press_pause() {
    if (impl_->keyboard.paused) return;
    impl_->keyboard.paused = true;
    impl_->log("key pause");
}

bool Machine::paused() const {
    return impl_->keyboard.paused;
}

Key Frontend::next_key(Machine& machine) {
    return machine.impl().wait_for_key();
}
bool Machine::break_issued() const {
    return impl_->dos.break_issued;
}

void Machine::add_data_file(DataFile file) {
    impl_->config.builtin.push_back(std::move(file));
}

void Machine::drop_speaker_events(size_t count) {
    auto& events = impl_->speaker.timeline;
    count = std::min(count, events.empty() ? 0 : events.size() - 1);
    events.erase(events.begin(), events.begin() + std::ptrdiff_t(count));
    impl_->speaker_base += count;
}

uint64_t Machine::speaker_base() const {
    return impl_->speaker_base;
}

size_t Machine::add_speaker_reader() {
    impl_->speaker_readers.push_back(impl_->speaker_base);
    return impl_->speaker_readers.size() - 1;
}

void Machine::speaker_rendered(size_t reader, uint64_t changes) {
    // Forgotten a few thousand at a time, so that erasing stays cheap.
    constexpr uint64_t forget_batch = 4096;
    auto& readers = impl_->speaker_readers;
    readers.at(reader) = changes;
    const uint64_t all_read = *std::min_element(readers.begin(), readers.end());
    if (all_read >= impl_->speaker_base + forget_batch)
        drop_speaker_events(size_t(all_read - impl_->speaker_base));
}

bool Machine::speaker_has_readers() const {
    return !impl_->speaker_readers.empty();
}

const std::vector<SpeakerEvent>& Machine::speaker() const {
    return impl_->speaker.timeline;
}
uint16_t Machine::cursor_location() const {
    return impl_->adapter.cursor_location();
}

DisplayState Machine::display() const {
    const Impl& m = *impl_;
    DisplayState d;
    d.bios_mode = m.bios_mode;
    d.mode_control = m.adapter.mode_control;
    d.colour_select = m.adapter.colour_select;
    d.crtc = m.adapter.crtc;
    d.palette_regs_active = m.has_palette_regs();
    if (m.config.kind == Kind::jr) {
        for (int i = 0; i < 16; ++i) d.palette_regs[i] = m.gate_array.palette(i);
        d.palette_regs[16] = m.gate_array.border();
        d.blink = m.gate_array.blink();
    } else if (m.config.adapter == Adapter::enhanced) {
        for (int i = 0; i < 17; ++i) d.palette_regs[i] = rgbi_of_enhanced(m.enhanced.entries[i]);
        d.blink = m.enhanced.blink;
    } else {
        d.blink = (m.adapter.mode_control & mode_control_blink) != 0;
    }
    if (m.config.kind == Kind::jr && m.bios_mode == 9) {
        d.vram = m.memory.jr_page;
    } else {
        d.vram = m.memory.vram;
    }
    return d;
}

Machine::Impl& Machine::impl() {
    return *impl_;
}

Machine& current() {
    if (!current_machine) no_current_machine();
    return *current_machine;
}
void make_current(Machine* machine) {
    set_current(machine);
}

Machine::Impl* current_board = nullptr;

void no_current_machine() {
    throw std::logic_error("no emulated PC is current");
}
bool has_current() {
    return current_machine != nullptr;
}

}  // namespace pc

// ---- The platform functions of the interrupt flag, the host and the work ----

namespace platform {

void cli() {
    pc::board().interrupt_flag = false;
}

void sti() {
    pc::Machine::Impl& m = pc::board();
    m.interrupt_flag = true;
    m.deliver_pending();
}

bool interrupts_enabled() {
    return pc::board().interrupt_flag;
}

void report(std::string_view text) {
    pc::board().config.report(text);
}

// What spend leaves to the machine: a charge that a hook watches or that
// reaches something due.
void spend_watched_or_due(Work work, uint32_t count) {
    pc::Machine::Impl& m = pc::board();
    if (m.config.work_hook) m.config.work_hook(work, count);
    m.run_cpu(m.cost.work[static_cast<size_t>(work)] * count);
}

}  // namespace platform
