// SPDX-License-Identifier: MIT
// Ctrl-Break: checking at every DOS call, and the handler that silences the
// speaker, gives the timer and both vectors back, and ends the program.
#include "control/breaks.h"

#include "music/sequencer.h"
#include "runtime/runtime.h"

namespace control {

namespace {
constexpr uint8_t break_interrupt = 0x23;
}

void enable_break_check() {
    platform::dos_set_break_check(true);
}

void install_break_handler() {
    saved_break_vector = platform::dos_get_vector(break_interrupt);
    platform::dos_set_vector(break_interrupt, break_handler);
}

void break_handler() {
    // The old vector goes back first, so that a second Ctrl-Break meanwhile
    // reaches it rather than this handler.
    platform::dos_set_vector(break_interrupt, saved_break_vector);
    music::music_stop();
    music::music_remove();
    runtime::exit_program(0);
}

}  // namespace control
