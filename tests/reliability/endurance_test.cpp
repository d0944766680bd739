// SPDX-License-Identifier: MIT
// The cycle played for a long time with music on: after every pass the heap
// is back at its base, only the open library is a file of the program's, the
// emulated DOS holds no other file, the screen is the one the first pass
// ended with, and the host process's memory stays flat.
#include <gtest/gtest.h>

#include <cstdio>

#include "piclib/piclib.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "tests/reliability/demo_run.h"

namespace {

using reliability::DemoRun;

// The address sanitizer's build (GCC says so by one macro, clang by a feature).
#if defined(__SANITIZE_ADDRESS__)
#define TINSEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TINSEL_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TINSEL_ADDRESS_SANITIZER
constexpr bool sanitized = true;
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
constexpr bool sanitized = false;
#endif

// A pass takes about 35 to 70 ms of host time, with the sanitizers too.
constexpr int passes = 1000;

// The host's memory: what the process has resident; with the address
// sanitizer, which keeps freed memory in quarantine and so grows the resident
// set for a while, the bytes its allocator has handed out and not got back.
uint64_t host_memory_bytes() {
#ifdef TINSEL_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return reliability::resident_bytes();
#endif
}

// How much the host's memory may grow from the end of the warm-up passes
// to the last: well under what a leak of one picture a pass would add.
constexpr uint64_t growth_allowed_bytes = 2u << 20;
constexpr int warm_up_passes = 10;

std::vector<uint8_t> screen() {
    const auto vram = platform::video_memory(0xB800);
    return {vram.begin(), vram.end()};
}

TEST(Endurance, PassAfterPassNothingIsLeftBehind) {
    DemoRun run;
    run.put("dealer.pic", reliability::store_name_file());
    run.keys = "y";
    run.break_after_passes = passes;

    std::vector<uint8_t> first_screen;
    uint64_t first_memory = 0, warm_memory = 0, last_memory = 0;
    int failures = 0;
    run.on_pass_end = [&](const reliability::PassEnd& end) {
        const uint64_t memory = host_memory_bytes();
        if (end.pass == 1) {
            first_screen = screen();
            first_memory = memory;
        }
        if (end.pass == warm_up_passes) warm_memory = memory;
        last_memory = memory;
        // One message per kind of fault is enough; the pass tells when it began.
        if (failures > 5) return;
        if (runtime::heap.heap_break != runtime::heap_base) {
            ADD_FAILURE() << "pass " << end.pass << " ends with the break at "
                          << runtime::heap.heap_break;
            ++failures;
        }
        if (runtime::open_file_count() != 1 || piclib::library.handle < 0) {
            ADD_FAILURE() << "pass " << end.pass << " ends with " << runtime::open_file_count()
                          << " files open";
            ++failures;
        }
        if (reliability::open_dos_files() != 1) {
            ADD_FAILURE() << "pass " << end.pass << " ends with " << reliability::open_dos_files()
                          << " DOS handles open";
            ++failures;
        }
        if (end.pass > 1 && screen() != first_screen) {
            ADD_FAILURE() << "pass " << end.pass << " ends on another screen";
            ++failures;
        }
    };
    const reliability::RunResult result = run.run();

    EXPECT_EQ(result.passes, passes);
    EXPECT_TRUE(result.broken);
    EXPECT_EQ(result.status, 0) << result.reports;
    std::printf(
        "endurance: %d passes, %.0f s of demo time; %s %.1f MB after pass 1, "
        "%.1f MB after pass %d, %.1f MB after pass %d\n",
        result.passes, pc::seconds(result.end_ticks),
        sanitized ? "memory allocated" : "resident memory", double(first_memory) / 1048576.0,
        double(warm_memory) / 1048576.0, warm_up_passes, double(last_memory) / 1048576.0,
        result.passes);
    EXPECT_LE(last_memory, warm_memory + growth_allowed_bytes)
        << "the host's memory grew from pass " << warm_up_passes << " to pass " << result.passes;
}

}  // namespace
