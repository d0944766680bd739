#include "platform/capture/recorder.h"

#include <cstdio>

#include "platform/capture/screenshot.h"
#include "platform/capture/video_dump.h"
#include "platform/capture/wav.h"
#include "platform/pc/display.h"
#include "platform/pc/sound.h"

namespace capture {

void Recorder::arm(pc::Machine& machine) {
    taken_.assign(recording_.screenshots.size(), false);
    for (size_t i = 0; i < recording_.screenshots.size(); ++i) {
        machine.at(pc::master_ticks(recording_.screenshots[i].seconds), [this, i, &machine] {
            taken_[i] = true;
            std::string error;
            if (!write_screenshot(recording_.screenshots[i].file, pc::render_display(machine),
                                  error))
                errors_.push_back(error);
        });
    }
    if (recording_.break_after_seconds)
        machine.at(pc::master_ticks(*recording_.break_after_seconds),
                   [&machine] { machine.press_break(); });
}

bool Recorder::finish(pc::Machine& machine, std::vector<std::string>& errors) {
    const size_t before = errors.size();
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
    for (size_t i = 0; i < recording_.screenshots.size(); ++i) {
        if (i < taken_.size() && taken_[i]) continue;
        char line[64];
        std::snprintf(line, sizeof line, " at %g s: the run ended at %.6f s",
                      recording_.screenshots[i].seconds, pc::seconds(machine.now()));
        errors.push_back(recording_.screenshots[i].file.string() + ": no screenshot" + line);
    }
    std::string error;
    if (recording_.screenshot_at_exit &&
        !write_screenshot(*recording_.screenshot_at_exit, pc::render_display(machine), error))
        errors.push_back(error);
    if (recording_.dump_video &&
        !write_video_dump(*recording_.dump_video, machine.display(), error))
        errors.push_back(error);
    if (recording_.wav) {
        std::vector<int16_t> samples;
        pc::SpeakerRenderer renderer;
        renderer.render(machine.speaker(), machine.now(), samples);
        WavWriter wav;
        bool written = wav.open(*recording_.wav, pc::sound_rate_hz, error);
        if (written) {
            wav.append(samples);
            written = wav.finish(error);
        }
        if (!written) errors.push_back(error);
    }
    return errors.size() == before;
}

}  // namespace capture
