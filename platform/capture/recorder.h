// Recordings of a run: screenshots at fixed demo times and as the run ends,
// the video memory as it ends, the speaker's sound; and Ctrl-Break at a
// fixed demo time. Works with any front end. A recording that fails leaves
// no file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace capture {

struct Screenshot {
    double seconds;
    std::filesystem::path file;
};

struct Recording {
    std::vector<Screenshot> screenshots;
    std::optional<std::filesystem::path> screenshot_at_exit;
    std::optional<std::filesystem::path> dump_video;
    std::optional<std::filesystem::path> wav;
    std::optional<double> break_after_seconds;
};

class Recorder {
  public:
    explicit Recorder(Recording recording) : recording_(std::move(recording)) {}

    // Schedules the timed screenshots and the Ctrl-Break on the machine.
    void arm(pc::Machine& machine);
    // As the run ends: the exit screenshot, the video dump, the WAV file.
    // Returns false and appends a line per failure (a file not written, a
    // screenshot whose time the run never reached) to errors.
    bool finish(pc::Machine& machine, std::vector<std::string>& errors);

  private:
    Recording recording_;
    std::vector<std::string> errors_;  // from the timed screenshots
    std::vector<bool> taken_;
};

}  // namespace capture
