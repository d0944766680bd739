// SPDX-License-Identifier: MIT
// The trace: its line format, the collapsing of polling reads, and that two
// runs with the same options write the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "platform/pc/keys.h"
#include "platform/pc/machine.h"
#include "platform/pc/trace.h"
#include "platform/platform.h"

namespace {

// Runs a small scripted program on the simulated PC with its trace sent to a memory stream, then
// checks the text. traced_run makes its Machine the current one, so that the platform calls reach
// it, and Scripted hands it the keys. written calls a Trace directly instead, which gives exact
// control of times and values. Both close the stream only after the writer is destroyed, and copy
// the text before freeing it.
struct Scripted : pc::Frontend {
    std::deque<pc::Key> keys;
    pc::Key next_key(pc::Machine& m) override {
        // Status 3 marks a script that ran out: traced_run expects 0, so one key too many asked
        // for fails the test.
        if (keys.empty()) throw platform::ProgramExit{3};
        m.idle(pc::master_ticks(0.25));
        const pc::Key k = keys.front();
        keys.pop_front();
        return k;
    }
};

void program_hook() {
    platform::out(0x61, platform::in(0x61) | 3);
}

// A short run touching every kind of event; returns the trace text.
std::string traced_run(bool ticks) {
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    Scripted front;
    std::vector<pc::Key> keys;
    std::string error;
    pc::parse_keys("y{up}", keys, error);
    front.keys.assign(keys.begin(), keys.end());
    const std::vector<uint8_t> library = {1, 2, 3, 4};
    pc::Config config;
    config.demo_dir = std::filesystem::temp_directory_path();
    config.builtin = {{"chappic.pl", library}};
    config.trace = file;
    config.trace_ticks = ticks;
    config.console = [](std::string_view) {};
    int status = -1;
    {
        pc::Machine m(config, front);
        pc::make_current(&m);
        try {
            // 36h makes timer channel 0 take its count low byte first, then high, hence two writes
            // to 40h. A count of 0 means 65536, about 18.2 ticks a second, so the 0.2 s wait below
            // spans at least three.
            platform::out(0x43, 0x36);
            platform::out(0x40, 0x00);
            platform::out(0x40, 0x00);
            platform::dos_set_vector(0x1C, program_hook);
            // The body is empty, so only the reads themselves can move machine time on to the
            // retrace bit.
            while (!(platform::in(0x3DA) & 8)) {
            }
            // Two keys take three reads: y gives 79h, the up arrow gives 0 and then 48h.
            for (int i = 0; i < 3; ++i) platform::dos_read_key();
            const int h = platform::dos_open("chappic.pl", platform::OpenMode::read);
            std::vector<uint8_t> buffer(0x400);
            platform::dos_read(h, buffer);
            m.idle(pc::master_ticks(0.2));
            m.press_break();
            // status stays -1 unless ProgramExit is caught, so a break that does not end the
            // program fails the check for 0.
            platform::dos_set_break_check(true);
            platform::dos_version();
        } catch (const platform::ProgramExit& e) {
            status = e.code;
        }
        pc::make_current(nullptr);
    }
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    EXPECT_EQ(status, 0);
    return out;
}

std::string written(const std::function<void(pc::Trace&)>& lines) {
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    {
        // The inner block destroys trace before fclose, so a run of reads still open can reach the
        // stream.
        pc::Trace trace(file);
        lines(trace);
    }
    std::fclose(file);
    std::string out(text, size);
    std::free(text);
    return out;
}

TEST(Trace, EqualReadsOfOnePortBecomeOneLine) {
    const uint64_t second = pc::master_hz;
    EXPECT_EQ(written([&](pc::Trace& t) {
                  // Counts are written in hex: these 87 reads end in x57.
                  for (int i = 0; i < 0x57; ++i) t.in(second + i, 0x3DA, 0x09);
                  t.in(2 * second, 0x3DA, 0x01);  // another value
                  t.in(2 * second, 0x61, 0x01);   // another port
                  t.in(2 * second, 0x61, 0x01);
                  t.line(3 * second + second / 2, "out 61 03");  // any other line ends a run
                  t.in(4 * second, 0x61, 0x03);                  // open at the end: written too
              }),
              "1.000000 in 3da 09 x57\n"
              "2.000000 in 3da 01\n"
              "2.000000 in 61 01 x2\n"
              "3.500000 out 61 03\n"
              "4.000000 in 61 03\n");
}

TEST(Trace, LinesOfEachEvent) {
    const std::string trace = traced_run(false);
    // Each entry is searched for on its own, so their order is not checked. The poll's count is
    // left open.
    for (const char* line : {
             "0.000000 out 43 36\n",
             " in 3da 00 x",  // the poll, collapsed
             " key 79\n",
             " dos 08 79\n",
             " key 00 48\n",
             " dos 08 00\n",
             " dos 08 48\n",
             " vector 1c set program\n",
             " dos 3d chappic.pl ok 5 builtin\n",
             " dos 3f 5 400 4\n",
             " break pending\n",
             " dos 33 1\n",
             " break 23 system\n",
             " break 23 terminate\n",
             " exit 0\n",
         }) {
        EXPECT_NE(trace.find(line), std::string::npos) << line << "\nin:\n" << trace;
    }
    EXPECT_EQ(trace.find(" tick "), std::string::npos);
    // Every line: seconds with six decimals, then the event.
    size_t start = 0;
    while (start < trace.size()) {
        const size_t end = trace.find('\n', start);
        const std::string line = trace.substr(start, end - start);
        const size_t dot = line.find('.');
        ASSERT_NE(dot, std::string::npos) << line;
        EXPECT_EQ(line[dot + 7], ' ') << line;
        start = end + 1;
    }
}

TEST(Trace, TicksOnlyWhenAskedAndRunsAreByteIdentical) {
    const std::string with_ticks = traced_run(true);
    EXPECT_NE(with_ticks.find(" tick 1\n"), std::string::npos);
    // The second run builds its own machine, so host time or addresses in the trace would show as
    // a difference.
    EXPECT_EQ(with_ticks, traced_run(true));
    EXPECT_EQ(traced_run(false), traced_run(false));
}

}  // namespace
