// SPDX-License-Identifier: MIT
// Ctrl-Break: checking at every DOS call, and the handler that gives the
// timer and the speaker back before the program ends.
#pragma once

#include "platform/platform.h"

namespace control {

inline platform::Vector saved_break_vector = nullptr;

void enable_break_check();
void install_break_handler();
void break_handler();

}  // namespace control
