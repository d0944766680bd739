// SPDX-License-Identifier: MIT
// Two first runs in one demo directory at once: each run either saved its
// own name, which is then "dealer.pic", or says it did not; no run reports a
// failed save whose record was kept, and none is silent while its name was
// replaced by the other's.
//
// The second run is a process of its own, forked at one step of the first
// run's save in its file layer (the hook), and runs its whole setup there
// before the first goes on: every step of the save is tried, both ways.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/reliability/demo_run.h"

namespace {

using reliability::Bytes;
using reliability::DemoRun;

constexpr const char* unsaved = "could not be saved";

struct Shop {
    const char* keys;  // the setup's keys; the music question then ends the run (status 3)
    Bytes record;      // its "dealer.pic" when it runs alone
};

Bytes record_alone(const char* keys) {
    DemoRun run;
    run.keys = keys;
    EXPECT_EQ(run.run().status, 3);
    return reliability::maybe_read_bytes(run.dir() / "dealer.pic").value_or(Bytes{});
}

TEST(TwoFirstRuns, EachSavesItsOwnNameOrSaysItDidNot) {
    Shop shops[2] = {{"yy", {}}, {"nTwo{enter}y", {}}};
    for (Shop& shop : shops) {
        shop.record = record_alone(shop.keys);
        ASSERT_EQ(shop.record.size(), 3035u);
    }
    ASSERT_NE(shops[0].record, shops[1].record);

    // Both runs are first runs from the first's save to its rename (before,
    // the second would save a name the first then finds; after, the second
    // finds the first's).
    int steps = 0, save_start = -1, rename = -1;
    {
        DemoRun count;
        count.keys = shops[0].keys;
        count.file_hook = [&](pc::FileStep step, std::string_view name) {
            if (step == pc::FileStep::list) return;  // as many as the clock's ticks make
            if (save_start < 0 && name == "dealer.$$$") save_start = steps;
            if (step == pc::FileStep::rename) rename = steps;
            ++steps;
        };
        count.run();
    }
    ASSERT_GE(save_start, 0);
    ASSERT_GT(rename, save_start);
    for (const int first : {0, 1}) {
        const Shop& one = shops[first];
        const Shop& other = shops[1 - first];
        for (int at = save_start; at <= rename; ++at) {
            SCOPED_TRACE(std::string(one.keys) + " interrupted before step " + std::to_string(at) +
                         " by " + other.keys);
            DemoRun run;
            int seen = 0;
            int other_status = -1;
            run.file_hook = [&](pc::FileStep step, std::string_view) {
                if (step == pc::FileStep::list || seen++ != at) return;
                const pid_t child = fork();
                if (child == 0) {
                    DemoRun second(run.dir());
                    second.keys = other.keys;
                    const reliability::RunResult result = second.run();
                    _exit(result.status != 3 ? 2
                                             : result.reports.find(unsaved) != std::string::npos);
                }
                int status = 0;
                waitpid(child, &status, 0);
                other_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            };
            run.keys = one.keys;
            const reliability::RunResult result = run.run();
            ASSERT_EQ(result.status, 3);
            ASSERT_TRUE(other_status == 0 || other_status == 1) << other_status;
            const bool one_silent = result.reports.find(unsaved) == std::string::npos;
            const bool other_silent = other_status == 0;
            const auto pic = reliability::maybe_read_bytes(run.dir() / "dealer.pic");
            EXPECT_EQ(one_silent, pic == one.record) << result.reports;
            EXPECT_EQ(other_silent, pic == other.record) << result.reports;
        }
    }
}

}  // namespace
