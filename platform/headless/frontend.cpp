// SPDX-License-Identifier: MIT
#include "platform/headless/frontend.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace headless {

namespace {

constexpr std::string_view music_question = "Do you want music (Y/N)?";

}  // namespace

bool screen_shows(const pc::DisplayState& display, std::string_view text) {
    if (display.bios_mode > 3 || text.empty()) return false;
    // A text cell is its character and its attribute; the first page shows.
    const size_t columns = display.bios_mode <= 1 ? 40 : 80;
    const std::span<const uint8_t> cells =
        display.vram.first(std::min(display.vram.size(), columns * 25 * 2));
    for (size_t at = 0; at + text.size() * 2 <= cells.size(); at += 2) {
        size_t i = 0;
        while (i < text.size() && cells[at + 2 * i] == uint8_t(text[i])) ++i;
        if (i == text.size()) return true;
    }
    return false;
}

ScriptedFrontend::ScriptedFrontend(std::vector<pc::Key> keys, pc::Frontend* inner)
    : keys_(keys.begin(), keys.end()), inner_(inner) {}

void ScriptedFrontend::frame(pc::Machine& machine) {
    if (inner_) inner_->frame(machine);
    if (!machine.speaker_has_readers() && machine.speaker().size() > 4096) {
        // Nobody plays or records the sound of this run: the timeline need
        // not grow with it.
        machine.drop_speaker_events(machine.speaker().size());
    }
}

pc::Key ScriptedFrontend::next_key(pc::Machine& machine) {
    if (music_answer && screen_shows(machine.display(), music_question)) {
        const pc::Key answer = *music_answer;
        music_answer.reset();  // once: a second question is not the program's
        machine.idle(key_step_ticks);
        return answer;
    }
    if (keys_.empty()) {
        if (inner_) return inner_->next_key(machine);
        char line[96];
        std::snprintf(line, sizeof line, "tinsel: no key left to type at %.6f s of demo time",
                      pc::seconds(machine.now()));
        if (report)
            report(line);
        else
            std::fprintf(stderr, "%s\n", line);
        ran_out_ = true;
        throw platform::ProgramExit{no_key_left_status};
    }
    machine.idle(key_step_ticks);
    const pc::Key key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace headless
