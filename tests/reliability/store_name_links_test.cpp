// SPDX-License-Identifier: MIT
// The store name's save writes nothing outside the demo directory: a link to
// a file elsewhere planted under either name of the save, at any step of the
// file layer during the setup, leaves that file as it was, and the run
// either saves the whole record as a file of its own or says it did not.
//
// The steps come from the file layer's hook in a run without a plant; each
// run then plants at one of them, just before the host acts. Readings of
// the listing are left out: how many there are depends on the ticks of the
// file system's clock, and they change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/reliability/demo_run.h"

namespace {

namespace fs = std::filesystem;
using reliability::Bytes;
using reliability::DemoRun;
using reliability::maybe_read_bytes;

constexpr const char* setup_keys = "yy";  // the default name, then no key left: status 3
constexpr const char* unsaved = "could not be saved";

enum class Plant { symbolic_link, hard_link };

struct Step {
    pc::FileStep step;
    std::string name;
};

// The steps of a first run without a plant, and the record it saves.
std::vector<Step> steps_of_a_first_run(Bytes& record) {
    DemoRun run;
    std::vector<Step> steps;
    run.file_hook = [&](pc::FileStep step, std::string_view name) {
        if (step == pc::FileStep::list) return;
        steps.push_back({step, std::string(name)});
    };
    run.keys = setup_keys;
    EXPECT_EQ(run.run().status, 3);
    record = maybe_read_bytes(run.dir() / "dealer.pic").value_or(Bytes{});
    EXPECT_EQ(record.size(), 3035u);
    return steps;
}

// Puts a link to outside under name, in place of what is there.
void plant(Plant kind, const fs::path& at, const fs::path& outside) {
    std::error_code ignored;
    if (!fs::is_directory(fs::symlink_status(at, ignored))) fs::remove(at, ignored);
    if (kind == Plant::symbolic_link) {
        fs::create_symlink(outside, at);
    } else {
        fs::create_hard_link(outside, at);
    }
}

TEST(StoreNameLinks, ALinkPlantedAtAnyStepOfTheSaveReachesNothingOutside) {
    Bytes record;
    const std::vector<Step> steps = steps_of_a_first_run(record);
    ASSERT_FALSE(steps.empty());
    size_t save_start = steps.size(), rename_step = steps.size();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].name == "dealer.$$$") save_start = std::min(save_start, i);
        if (steps[i].step == pc::FileStep::rename) rename_step = i;
    }
    ASSERT_LT(rename_step, steps.size()) << "the save renames";

    tinsel_test::TempDir elsewhere("elsewhere");
    const fs::path outside = elsewhere / "precious";
    const Bytes precious = {'k', 'e', 'e', 'p', ' ', 'm', 'e', '\n'};
    int saved_runs = 0, reported_runs = 0;
    for (const Plant kind : {Plant::symbolic_link, Plant::hard_link}) {
        for (const char* name : {"dealer.$$$", "dealer.pic"}) {
            // "dealer.pic" is the save's from its first step to the rename; before,
            // one would skip the setup, and after, it is the saved name.
            const bool pic = std::string(name) == "dealer.pic";
            for (size_t at = pic ? save_start : 0; at <= (pic ? rename_step : steps.size() - 1);
                 ++at) {
                SCOPED_TRACE(std::string(kind == Plant::symbolic_link ? "symbolic" : "hard") +
                             " link at " + name + " before step " + std::to_string(at) + " (" +
                             std::to_string(int(steps[at].step)) + " " + steps[at].name + ")");
                tinsel_test::write_bytes(outside, precious);
                DemoRun run;
                size_t seen = 0;
                run.file_hook = [&](pc::FileStep step, std::string_view) {
                    if (step != pc::FileStep::list && seen++ == at)
                        plant(kind, run.dir() / name, outside);
                };
                run.keys = setup_keys;
                const reliability::RunResult result = run.run();
                EXPECT_EQ(result.status, 3);
                EXPECT_EQ(maybe_read_bytes(outside), precious);
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(outside)));

                std::error_code ignored;
                const fs::path pic = run.dir() / "dealer.pic";
                struct stat st {};
                const bool own_file = lstat(pic.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                      st.st_nlink == 1 && maybe_read_bytes(pic) == record;
                const bool reported = result.reports.find(unsaved) != std::string::npos;
                EXPECT_NE(own_file, reported) << "saved or said unsaved, not both nor neither\n"
                                              << result.reports;
                saved_runs += own_file;
                reported_runs += reported;
            }
        }
    }
    // Both outcomes occur: plants before the save's delete are removed by it.
    EXPECT_GT(saved_runs, 0);
    EXPECT_GT(reported_runs, 0);
}

}  // namespace
