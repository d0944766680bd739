// SPDX-License-Identifier: MIT
// The store name is never lost: the setup's save killed at any moment, from
// before the temporary file is made to after the rename, leaves either no
// "dealer.pic" (the next start runs the setup again and saves the name) or
// the whole record, never part of one.
//
// The test process forks; the child runs the setup and kills itself with
// SIGKILL from an event of its machine's clock, at a moment in the save's
// DOS calls found from the trace of an uninterrupted run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reliability/demo_run.h"

namespace {

using reliability::Bytes;
using reliability::DemoRun;

// The setup with the default name, then the music question with no key left:
// the run ends with status 3 right after the save.
constexpr const char* setup_keys = "yy";

struct Save {
    std::vector<uint64_t> call_ends;  // master ticks at the end of each DOS call of the save
    Bytes record;                     // the "dealer.pic" it makes
};

// The save's DOS calls, from deleting "dealer.$$$" to the rename, in a run
// without a kill.
Save uninterrupted_save() {
    DemoRun run;
    char* text = nullptr;
    size_t length = 0;
    FILE* trace = open_memstream(&text, &length);
    run.trace = trace;
    run.keys = setup_keys;
    const reliability::RunResult result = run.run();
    std::fclose(trace);
    std::istringstream lines(std::string(text, length));
    std::free(text);
    EXPECT_EQ(result.status, 3);

    Save save;
    bool inside = false;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        double seconds = 0;
        std::string event, function, name;
        words >> seconds >> event >> function >> name;
        if (event != "dos") continue;
        if (function == "41" && name == "dealer.$$$") inside = true;
        if (!inside) continue;
        save.call_ends.push_back(pc::master_ticks(seconds));
        if (function == "56") break;
    }
    save.record = reliability::maybe_read_bytes(run.dir() / "dealer.pic").value_or(Bytes{});
    return save;
}

// Kills the child's run when its clock reaches kill_ticks.
int run_killed_at(const std::filesystem::path& dir, uint64_t kill_ticks) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        DemoRun run(dir);
        run.keys = setup_keys;
        run.before_start = [&](pc::Machine& machine) {
            machine.at(kill_ticks, [] { raise(SIGKILL); });
        };
        const reliability::RunResult result = run.run();
        _exit(result.status);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(StoreNameSave, AKillAtAnyMomentLeavesNoNameOrTheWholeName) {
    const Save save = uninterrupted_save();
    ASSERT_EQ(save.record.size(), 3035u);
    ASSERT_GE(save.call_ends.size(), 5u) << "delete, create, write, close, rename";

    // Moments: a little before and after the end of each call, and evenly
    // through the whole save, from before its first call to after its last.
    const uint64_t tick = pc::master_hz / 1'000'000;  // the trace's microsecond
    std::set<uint64_t> moments;
    for (const uint64_t end : save.call_ends) {
        moments.insert(end - 3 * tick);
        moments.insert(end + 3 * tick);
    }
    const uint64_t first = save.call_ends.front() - pc::master_hz / 1000;
    const uint64_t last = save.call_ends.back() + pc::master_hz / 1000;
    for (int i = 0; i <= 40; ++i) moments.insert(first + (last - first) * uint64_t(i) / 40);

    // Once in a clean directory, once over a part of a record left by an earlier crash.
    for (const bool stale : {false, true}) {
        int killed = 0, without = 0, with = 0;
        for (const uint64_t moment : moments) {
            SCOPED_TRACE("killed at " + std::to_string(pc::seconds(moment)) + " s" +
                         (stale ? ", a partial dealer.$$$ there" : ""));
            DemoRun place;
            if (stale)
                place.put("dealer.$$$", Bytes(save.record.begin(), save.record.begin() + 1000));
            const int status = run_killed_at(place.dir(), moment);
            ASSERT_TRUE(status == -SIGKILL || status == 3) << status;
            killed += status == -SIGKILL;

            const auto name = reliability::maybe_read_bytes(place.dir() / "dealer.pic");
            if (name) {
                ++with;
                EXPECT_EQ(*name, save.record) << "a partial dealer.pic";
            } else {
                ++without;
            }

            // The next start: the setup runs again when there is no name, and
            // either way the cycle plays with the whole name saved.
            DemoRun next(place.dir());
            next.keys = name ? "n" : "yyn";
            next.break_after_passes = 0;
            next.before_start = [&](pc::Machine& machine) {
                machine.at(last + pc::master_hz * 3, [&machine] { machine.press_break(); });
            };
            const reliability::RunResult result = next.run();
            EXPECT_EQ(result.status, 0) << result.reports;
            EXPECT_EQ(reliability::maybe_read_bytes(place.dir() / "dealer.pic"), save.record);
            EXPECT_FALSE(std::filesystem::exists(place.dir() / "dealer.$$$") && !name)
                << "the temporary file outlived a save";
        }
        std::printf("kill sweep%s: %zu moments, %d killed, %d without the name, %d with it\n",
                    stale ? " over a stale dealer.$$$" : "", moments.size(), killed, without, with);
        // The sweep reached both sides of the rename.
        EXPECT_GT(killed, 0);
        EXPECT_GT(without, 0);
        EXPECT_GT(with, 0);
    }
}

}  // namespace
