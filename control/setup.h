// SPDX-License-Identifier: MIT
// The first-run store-name setup, which makes "dealer.pic".
#pragma once

#include <cstdint>

namespace control {

void first_run_setup();
uint16_t read_key();
void show_letter_hint();
void clear_text_rows(uint16_t first, uint16_t last);

}  // namespace control
