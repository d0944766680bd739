// SPDX-License-Identifier: MIT
// A file-size limit for the length of a test (setrlimit RLIMIT_FSIZE, its
// signal ignored): writes past it fail with "File too large", as a full disk
// makes them fail, on a regular file the test can see removed.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace capture_test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before_);
        const rlimit limit{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, SIG_DFL);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
};

}  // namespace capture_test
