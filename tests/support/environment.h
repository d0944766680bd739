// SPDX-License-Identifier: MIT
// The process's environment for one test: a variable set (or unset) for the
// life of a ScopedEnv and put back as it was after it.
#pragma once

#include <optional>
#include <string>

namespace tinsel_test {

class ScopedEnv {
  public:
    // value nullptr unsets the variable.
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace tinsel_test
