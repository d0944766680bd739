// SPDX-License-Identifier: MIT
#include "platform/pc/trace.h"

#include "platform/pc/machine.h"

namespace pc {

// Writes timed event lines to a C stream, holding back a run of equal port reads until something
// else ends it. in() opens or extends the run; a differing read, or line(), flushes it first, so
// lines keep the order of events. Without a file both do nothing.
void Trace::in(uint64_t time, uint16_t port, uint8_t value) {
    if (!file_) return;
    if (run_open_ && run_port_ == port && run_value_ == value) {
        ++run_count_;
        return;
    }
    flush();
    run_open_ = true;
    // The run's line bears the time of its first read.
    run_time_ = time;
    run_port_ = port;
    run_value_ = value;
    run_count_ = 1;
}

void Trace::line(uint64_t time, std::string_view text) {
    if (!file_) return;
    flush();
    write(time, text);
}

void Trace::flush() {
    if (!run_open_) return;
    run_open_ = false;
    char text[64];
    if (run_count_ > 1) {
        std::snprintf(text, sizeof text, "in %x %02x x%llx", run_port_, run_value_,
                      static_cast<unsigned long long>(run_count_));
    } else {
        std::snprintf(text, sizeof text, "in %x %02x", run_port_, run_value_);
    }
    write(run_time_, text);
}

void Trace::write(uint64_t time, std::string_view text) {
    // Whole microseconds, by integer arithmetic, so runs compare byte for byte.
    const uint64_t whole = time / master_hz;
    // The remainder is below master_hz, so the fraction, cut and not rounded, stays under
    // 1,000,000 and fits its six digits.
    const uint64_t micro = (time % master_hz) * 1'000'000 / master_hz;
    std::fprintf(file_, "%llu.%06llu %.*s\n", static_cast<unsigned long long>(whole),
                 static_cast<unsigned long long>(micro), int(text.size()), text.data());
}

std::string trace_name(std::string_view name) {
    // An empty name still gives one character, so the operand does not vanish from the line.
    if (name.empty()) return std::string(1, '?');
    std::string out(name.size(), '?');
    for (size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b > 0x20 && b < 0x7F) out[i] = name[i];
    }
    return out;
}

}  // namespace pc
