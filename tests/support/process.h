// SPDX-License-Identifier: MIT
// Runs a built program as a child process for the tests that judge it from
// outside: its exit status, what it wrote to standard error, and its peak
// memory as the kernel counts it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tinsel_test {

struct Ended {
    int status = -1;          // the exit status, or 128 + the signal that ended it
    std::string stderr_text;  // standard output goes to /dev/null
    long peak_kb = 0;         // the peak resident size
};

struct Launch {
    std::filesystem::path cwd;                             // empty: this process's
    std::vector<std::pair<std::string, std::string>> env;  // set in the child's environment
    bool as_nobody = false;  // when run as root, the child runs as "nobody" (65534)
};

Ended run_program(const std::filesystem::path& binary, const std::vector<std::string>& args,
                  const Launch& launch = {});

}  // namespace tinsel_test
