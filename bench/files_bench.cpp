// SPDX-License-Identifier: MIT
// A crowded demo directory costs no more than an empty one: the program's
// first start (the setup with the default name, saved) and then passes of
// the cycle until Ctrl-Break, in a demo directory with no other file and in
// one with 100,000 other files. The file layer reads the listing once a run
// and keeps it (platform/pc/host_dir.h), so the two should be within 1.2 x.
//
//   build/release/bench/tinsel_files_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/reliability/demo_run.h"
#include "tests/support/files.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

constexpr int passes = 100;  // about two and a half hours of demo time

// A demo directory with this many other files, made once for all iterations.
const fs::path& crowded_dir(int files) {
    static tinsel_test::TempDir empty("bench-files-0"), crowded("bench-files-100000");
    static bool made = false;
    if (!made) {
        made = true;
        for (int i = 0; i < 100'000; ++i) {
            const std::string name = (crowded.path() / ("f" + std::to_string(i) + ".tmp")).string();
            const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
        }
    }
    return files == 0 ? empty.path() : crowded.path();
}

void BM_FirstRunAndPasses(benchmark::State& state) {
    const fs::path& dir = crowded_dir(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove(dir / "dealer.pic", ignored);
        // A start in the very tick of the file system's clock in which the
        // directory changed reads the listing a second time (host_dir.h); a
        // start by hand comes later than that.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reliability::DemoRun run(dir);
        run.keys = "yyy";  // the default name, sure, music on
        run.break_after_passes = passes;
        state.ResumeTiming();
        const reliability::RunResult result = run.run();
        if (result.passes != passes) state.SkipWithError("the run did not play its passes");
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_FirstRunAndPasses)->Arg(0)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One open of a library the demo directory lacks (served from the default
// data): the lookup that listed the whole directory every time.
void BM_OpenOfADefaultLibrary(benchmark::State& state) {
    const fs::path& dir = crowded_dir(int(state.range(0)));
    tinsel_test::TestMachine machine;
    pc::Config config;
    config.demo_dir = dir;
    config.builtin = data::builtin_files();
    config.report = [](std::string_view) {};
    struct NoKeys : pc::Frontend {
    } front;
    pc::Machine m(config, front);
    pc::make_current(&m);
    for (auto _ : state) {
        const int handle = platform::dos_open("chappic.pl", platform::OpenMode::read);
        if (handle < 0) state.SkipWithError("not found");
        platform::dos_close(handle);
    }
    pc::make_current(&machine.machine());
}
BENCHMARK(BM_OpenOfADefaultLibrary)->Arg(0)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
