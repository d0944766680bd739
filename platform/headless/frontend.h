// SPDX-License-Identifier: MIT
// The headless front end: keys from a script, no window, no audio device.
//
// Each key read takes a fixed step of demo time, as a quick typist would.
// When the program reads a key and the script has none left the run ends
// with status 3, said on standard error; an inner front end (the window)
// takes over instead when there is one. A music answer, when given, is typed
// whenever the program reads a key with its music question on the screen,
// ahead of the script, as a person at the keyboard would answer it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"

namespace headless {

constexpr uint64_t key_step_ticks = pc::master_hz / 10;  // 100 ms a key
constexpr int no_key_left_status = 3;

// The text screen shows these characters somewhere.
bool screen_shows(const pc::DisplayState& display, std::string_view text);

class ScriptedFrontend : public pc::Frontend {
  public:
    // inner: the front end that serves keys once the script is used up, and
    // sees every frame; null for a headless run.
    explicit ScriptedFrontend(std::vector<pc::Key> keys, pc::Frontend* inner = nullptr);

    // The key that answers the music question ('y' or 'n'); none: the
    // script or the keyboard answers it.
    std::optional<pc::Key> music_answer;

    void frame(pc::Machine& machine) override;
    pc::Key next_key(pc::Machine& machine) override;

    size_t keys_left() const { return keys_.size(); }
    // The run ended because the program waited for a key the script lacked.
    bool ran_out() const { return ran_out_; }
    // Where the "no key left" line goes; standard error unless set.
    std::function<void(std::string_view)> report;

  private:
    std::deque<pc::Key> keys_;
    pc::Frontend* inner_;
    bool ran_out_ = false;
};

}  // namespace headless
