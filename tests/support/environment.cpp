// SPDX-License-Identifier: MIT
#include "tests/support/environment.h"

#include <cstdlib>

namespace tinsel_test {

// Saves the variable's old value, or its absence, before changing it; name is kept as a bare
// pointer and must outlive the object.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

}  // namespace tinsel_test
