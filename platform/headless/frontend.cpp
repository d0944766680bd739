#include "platform/headless/frontend.h"

#include <cstdio>
#include <string>

namespace headless {

ScriptedFrontend::ScriptedFrontend(std::vector<pc::Key> keys, pc::Frontend* inner)
    : keys_(keys.begin(), keys.end()), inner_(inner) {}

void ScriptedFrontend::frame(pc::Machine& machine) {
    if (inner_) {
        inner_->frame(machine);
    } else if (!machine.config().keep_speaker_timeline && machine.speaker().size() > 4096) {
        // Nobody plays or records the sound of this run: the timeline need
        // not grow with it.
        machine.drop_speaker_events(machine.speaker().size());
    }
}

pc::Key ScriptedFrontend::next_key(pc::Machine& machine) {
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
