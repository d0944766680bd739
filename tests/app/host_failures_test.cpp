// SPDX-License-Identifier: MIT
// A host file system that fails the set-up ends the run with one line naming
// the path and the reason, and status 1 (the environment's), never status 70
// (Tinsel's own fault): a name too long, a loop of links, a directory that
// cannot be searched, for the demo directory and for --data.
//
// Each case runs the tinsel binary; as root, whom permissions do not stop,
// the run is made as the user "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

tinsel_test::Ended run_tinsel(const std::vector<std::string>& args) {
    tinsel_test::Launch launch;
    launch.as_nobody = true;
    return tinsel_test::run_program(fs::path(TINSEL_BINARY_DIR) / "app" / "tinsel", args, launch);
}

TEST(HostFailures, ADirectoryThatFailsIsOneLineAndStatusOne) {
    if (!fs::exists(fs::path(TINSEL_BINARY_DIR) / "app" / "tinsel")) GTEST_SKIP() << "no binary";
    tinsel_test::TempDir work("host-failures");
    const fs::path top = work.path();
    fs::permissions(top, fs::perms::all);
    const fs::path demo = top / "demo";
    fs::create_directory(demo);
    fs::create_directory(top / "locked");
    fs::create_directory(top / "locked" / "inner");
    fs::permissions(top / "locked", fs::perms::none);
    fs::create_symlink(top / "loop", top / "loop");
    if (geteuid() == 0) {
        for (const fs::path& p : {top, demo}) ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0);
    }
    const std::string long_name(300, 'x');

    // Each way a directory can fail, given as the demo directory and as the data.
    struct Case {
        const char* what;
        fs::path given;
        fs::path named;
        const char* reason;
    };
    const Case cases[] = {
        {"a name too long", top / long_name, top / long_name, "File name too long"},
        {"in a loop of links", top / "loop" / "x", top / "loop",
         "Too many levels of symbolic links"},
        {"that cannot be searched", top / "locked" / "inner", top / "locked" / "inner",
         "Permission denied"},
    };
    for (const char* option : {"--data", "--dir"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(option) + " " + c.what);
            std::vector<std::string> args = {"--headless", "--dir", demo.string(), "--keys", "yy"};
            args.insert(args.end(), {option, c.given.string()});
            const tinsel_test::Ended ended = run_tinsel(args);
            EXPECT_EQ(ended.status, 1) << ended.stderr_text;
            EXPECT_EQ(ended.stderr_text.find('\n'), ended.stderr_text.size() - 1) << "one line";
            EXPECT_EQ(ended.stderr_text.rfind("tinsel: ", 0), 0u) << ended.stderr_text;
            EXPECT_NE(ended.stderr_text.find(c.named.string()), std::string::npos)
                << ended.stderr_text;
            EXPECT_NE(ended.stderr_text.find(c.reason), std::string::npos) << ended.stderr_text;
        }
    }
    fs::permissions(top / "locked", fs::perms::owner_all);
}

}  // namespace
