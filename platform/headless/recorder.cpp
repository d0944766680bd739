#include "platform/headless/recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pc/display.h"
#include "platform/pc/sound.h"

namespace headless {

bool write_video_dump(const std::filesystem::path& file, const pc::DisplayState& display,
                      std::string& error) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        error = file.string() + ": " + std::strerror(errno);
        return false;
    }
    const size_t written = std::fwrite(display.vram.data(), 1, display.vram.size(), out);
    const bool closed = std::fclose(out) == 0;
    if (written != display.vram.size() || !closed) {
        error = file.string() + ": could not be written";
        return false;
    }
    return true;
}

void Recorder::arm(pc::Machine& machine) {
    taken_.assign(recording_.screenshots.size(), false);
    for (size_t i = 0; i < recording_.screenshots.size(); ++i) {
        machine.at(pc::master_ticks(recording_.screenshots[i].seconds), [this, i, &machine] {
            taken_[i] = true;
            std::string error;
            if (!pc::write_png(recording_.screenshots[i].file, pc::render_display(machine), &error))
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
        !pc::write_png(*recording_.screenshot_at_exit, pc::render_display(machine), &error))
        errors.push_back(error);
    if (recording_.dump_video &&
        !write_video_dump(*recording_.dump_video, machine.display(), error))
        errors.push_back(error);
    if (recording_.wav) {
        std::vector<int16_t> samples;
        pc::SpeakerRenderer renderer;
        renderer.render(machine.speaker(), machine.now(), samples);
        if (!pc::write_wav(*recording_.wav, samples, pc::sound_rate_hz))
            errors.push_back(recording_.wav->string() + ": could not be written");
    }
    return errors.size() == before;
}

}  // namespace headless
