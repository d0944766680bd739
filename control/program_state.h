// SPDX-License-Identifier: MIT
// Every subsystem's global records back to their start values, as loading
// the program gives them. Tests call it before each case.
#pragma once

namespace control {

void reset_program_state();

}  // namespace control
