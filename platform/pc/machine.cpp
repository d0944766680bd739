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
#include <iostream>
#include <stdexcept>

#include "platform/pc/machine_impl.h"

namespace pc {

namespace {

Machine* current_machine = nullptr;

void system_timer_hook() {}  // the system's 1Ch: a bare return

void system_break_routine() {
    // The system's 23h: end the program, as DOS does, with status 0.
    Machine::Impl& m = current().impl();
    m.log("break 23 terminate");
    m.close_all_files();
    m.log("exit 0");
    m.trace.flush();
    throw platform::ProgramExit{0};
}

}  // namespace

platform::Vector system_routine(uint8_t interrupt) {
    if (interrupt == 0x1C) return system_timer_hook;
    if (interrupt == 0x23) return system_break_routine;
    return nullptr;
}

Machine::Impl::Impl(Machine& machine, Config configuration, Frontend& front)
    : self(machine),
      config(std::move(configuration)),
      frontend(front),
      cost(costs(config.kind)),
      trace(config.trace) {
    if (!config.report) {
        config.report = [](std::string_view text) { std::cerr << text << '\n' << std::flush; };
    }
    vectors[0x1C] = system_timer_hook;
    vectors[0x23] = system_break_routine;
    power_on();
}

Machine::Impl::~Impl() {
    close_all_files();
}

// ---- The clock ----

uint64_t Machine::Impl::next_due() const {
    uint64_t due = std::min(next_frame, next_timer);
    if (!events.empty()) due = std::min(due, events.begin()->first);
    return due;
}

void Machine::Impl::dispatch_due() {
    if (next_frame <= now) {
        next_frame += master_per_frame;
        frontend.frame(self);
        return;
    }
    if (next_timer <= now) {
        timer_edge();
        return;
    }
    if (!events.empty() && events.begin()->first <= now) {
        auto event = std::move(events.begin()->second);
        events.erase(events.begin());
        event();
    }
}

void Machine::Impl::run_cpu(uint64_t ticks) {
    uint64_t remaining = ticks;
    for (;;) {
        const uint64_t due = next_due();
        if (due > now && due - now > remaining) {
            now += remaining;
            return;
        }
        if (due > now) {
            remaining -= due - now;
            now = due;
        }
        dispatch_due();
    }
}

void Machine::Impl::idle_until(uint64_t when) {
    for (;;) {
        const uint64_t due = next_due();
        if (due > when) break;
        if (due > now) now = due;
        dispatch_due();
    }
    if (now < when) now = when;
}

// ---- The timer interrupt ----

void Machine::Impl::timer_edge() {
    const TimerChannel& t = timers[0];
    const uint64_t period = uint64_t(t.divisor ? t.divisor : 65536) * master_per_pit;
    // Modes 2 and 3 repeat; 0 and 4 give one edge; 1 and 5 wait for a gate
    // that timer 0 never gets.
    next_timer = (t.mode == 2 || t.mode == 3) ? next_timer + period : never;
    timer_pending = true;
    deliver_pending();
}

void Machine::Impl::deliver_pending() {
    // The 8259 holds one request while the flag is clear or the service runs.
    while (timer_pending && interrupt_flag && !in_service) {
        timer_pending = false;
        timer_service();
    }
}

void Machine::Impl::timer_service() {
    struct InService {
        Machine::Impl& m;
        bool saved_flag;
        explicit InService(Machine::Impl& machine)
            : m(machine), saved_flag(machine.interrupt_flag) {
            m.in_service = true;
            m.eoi_sent = false;
            m.interrupt_flag = false;  // an interrupt gate
        }
        ~InService() {
            m.interrupt_flag = saved_flag;  // iret
            m.in_service = false;
        }
    } guard(*this);

    // The time-of-day count; at 24 hours it wraps and flags the new day.
    uint32_t count = uint32_t(data_word(0x6C)) | uint32_t(data_word(0x6E)) << 16;
    if (++count >= 0x1800B0) {
        count = 0;
        bios_data[0x70] = 1;
    }
    set_data_word(0x6C, uint16_t(count));
    set_data_word(0x6E, uint16_t(count >> 16));
    if (config.trace_ticks) log("tick %x", unsigned(count));
    run_cpu(cost.timer_service);
    if (const platform::Vector hook = vectors[0x1C]) hook();
    eoi_sent = true;  // the service's own end of interrupt, when the routine sent none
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
    if (!current_machine) current_machine = this;
}

Machine::~Machine() {
    if (current_machine == this) current_machine = nullptr;
    delete impl_;
}

const Config& Machine::config() const {
    return impl_->config;
}
uint64_t Machine::now() const {
    return impl_->now;
}
void Machine::idle(uint64_t ticks) {
    impl_->idle_until(impl_->now + ticks);
}
void Machine::charge(uint64_t ticks) {
    impl_->run_cpu(ticks);
}
void Machine::at(uint64_t when, std::function<void()> event) {
    impl_->events.emplace(when, std::move(event));
}

void Machine::press_break() {
    impl_->break_pending = true;
    impl_->log("break pending");
}
bool Machine::break_pending() const {
    return impl_->break_pending;
}

void Machine::add_data_file(DataFile file) {
    impl_->config.builtin.push_back(std::move(file));
}

void Machine::drop_speaker_events(size_t count) {
    auto& events = impl_->speaker;
    count = std::min(count, events.empty() ? 0 : events.size() - 1);
    events.erase(events.begin(), events.begin() + std::ptrdiff_t(count));
}

const std::vector<SpeakerEvent>& Machine::speaker() const {
    return impl_->speaker;
}
uint16_t Machine::cursor_location() const {
    return uint16_t(impl_->crtc[0x0E] << 8 | impl_->crtc[0x0F]);
}

Machine::Impl& Machine::impl() {
    return *impl_;
}

Machine& current() {
    if (!current_machine) throw std::logic_error("no emulated PC is current");
    return *current_machine;
}
void make_current(Machine* machine) {
    current_machine = machine;
}
bool has_current() {
    return current_machine != nullptr;
}

}  // namespace pc

// ---- The platform functions of the interrupt flag, the host and the work ----

namespace platform {

void cli() {
    pc::current().impl().interrupt_flag = false;
}

void sti() {
    pc::Machine::Impl& m = pc::current().impl();
    m.interrupt_flag = true;
    m.deliver_pending();
}

bool interrupts_enabled() {
    return pc::current().impl().interrupt_flag;
}

void report(std::string_view text) {
    pc::current().impl().config.report(text);
}

void spend(Work work, uint32_t count) {
    pc::Machine::Impl& m = pc::current().impl();
    m.run_cpu(m.cost.work[static_cast<size_t>(work)] * count);
}

}  // namespace platform
