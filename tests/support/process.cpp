// SPDX-License-Identifier: MIT
#include "tests/support/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tinsel_test {

namespace {

// Forks, execs a program in the child and gathers its result in the parent. Standard error comes
// back through a pipe that is read to its end before wait4 collects the exit status and resource
// usage.
constexpr uid_t nobody = 65534;
constexpr int setup_failed = 127;  // the child could not be set up or started

}  // namespace

Ended run_program(const std::filesystem::path& binary, const std::vector<std::string>& args,
                  const Launch& launch) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(pipe_ends[1], STDERR_FILENO) < 0)
            _exit(setup_failed);
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(setup_failed);
        // The group has to change first: once setuid has given up root, setgid would be refused.
        if (launch.as_nobody && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(setup_failed);
        for (const auto& [name, value] : launch.env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // execv returns only when it fails, so reaching the next line means the program never
        // started.
        execv(binary.c_str(), argv.data());
        _exit(setup_failed);
    }
    // While this process holds a write end, read would never report the end of the pipe.
    close(pipe_ends[1]);
    Ended ended;
    // Read to the end before waiting: a child that fills the pipe would
    // otherwise wait for us for ever.
    char block[4096];
    for (ssize_t got; (got = read(pipe_ends[0], block, sizeof block)) != 0;) {
        if (got > 0)
            ended.stderr_text.append(block, size_t(got));
        else if (errno != EINTR)
            break;
    }
    close(pipe_ends[0]);
    // After a failed fork the loop above met an empty, closed pipe, and status stays -1.
    if (child < 0) return ended;
    int wait_status = 0;
    rusage usage{};
    while (wait4(child, &wait_status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) gives 137.
    ended.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    ended.peak_kb = usage.ru_maxrss;
    return ended;
}

}  // namespace tinsel_test
