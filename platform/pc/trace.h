// SPDX-License-Identifier: MIT
// The machine's trace: one line per event, "<seconds> <event> <operands>",
// seconds with 6 decimals, numbers in lower-case hexadecimal without prefix.
//
// A run of reads of one port that all give the same value becomes one line
// with the count of reads after an "x" ("in 3da 09 x57", count in hex), so
// that polling loops do not flood the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

class Trace {
  public:
    explicit Trace(FILE* file) : file_(file) {}
    ~Trace() { flush(); }
    bool on() const { return file_ != nullptr; }

    void in(uint64_t time, uint16_t port, uint8_t value);
    // Any other event; text is "<event> <operands>".
    void line(uint64_t time, std::string_view text);
    // Writes a collapsed run of reads that is still open.
    void flush();

  private:
    void write(uint64_t time, std::string_view text);

    FILE* file_;
    bool run_open_ = false;
    uint64_t run_time_ = 0;
    uint16_t run_port_ = 0;
    uint8_t run_value_ = 0;
    uint64_t run_count_ = 0;
};

// A name as the trace shows it: blanks and control bytes become '?'.
std::string trace_name(std::string_view name);

}  // namespace pc
