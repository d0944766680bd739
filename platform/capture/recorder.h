// SPDX-License-Identifier: MIT
// Recordings of a run: screenshots at fixed demo times and as the run ends,
// the video memory as it ends, the speaker's sound; and Ctrl-Break at a
// fixed demo time. Works with any front end. A recording that fails leaves
// no file behind.
//
// The sound is handed over a second of demo time at a time, as a reader of
// the machine's speaker timeline, to be rendered and written on threads of
// its own (speaker_stream.h): the timeline is forgotten once handed over, so
// a recording of any length takes the same memory.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/video.h"
#include "platform/capture/wav.h"
#include "platform/pc/machine.h"

namespace capture {

class VideoRecording;

struct Screenshot {
    double seconds;
    std::filesystem::path file;
};

struct Recording {
    std::vector<Screenshot> screenshots;
    std::optional<std::filesystem::path> screenshot_at_exit;
    std::optional<std::filesystem::path> dump_video;
    std::optional<std::filesystem::path> wav;
    uint64_t wav_limit_bytes = wav_max_data_bytes;  // lower in tests of a full file
    std::optional<double> break_after_seconds;
    std::optional<std::filesystem::path> video;
    VideoSize video_size;
    bool video_from_title = false;  // else from the first whole pass
    // The whole passes of the cycle the run plays; 0: no end.
    int passes = 0;
};

class Recorder {
  public:
    explicit Recorder(Recording recording);

    Recorder(Recorder&&) = delete;  // the machine's timed events point at it
    ~Recorder();

    // Schedules the timed screenshots, the sound's blocks and the Ctrl-Break
    // on the machine, and starts the WAV file.
    void arm(pc::Machine& machine);
    // As the run ends: the exit screenshot, the video dump, the WAV file.
    // Returns false and appends a line per failure (a file not written, a
    // screenshot whose time the run never reached) to errors.
    bool finish(pc::Machine& machine, std::vector<std::string>& errors);

    // A pass of the cycle starts. A whole pass starts with the melody from
    // its beginning (or with no music): with music, the pass after the title
    // is not one, since the melody began with the title. The video starts
    // at the first whole pass. True when the run should end here: the passes
    // asked for are played, or the video could not be written.
    bool pass_starts(pc::Machine& machine, bool melody_from_start);
    // The video could not be made or written: the run ends for it.
    bool video_failed() const;

  private:
    struct Sound;
    void record_sound(pc::Machine& machine);
    void schedule_sound(pc::Machine& machine);

    Recording recording_;
    std::vector<std::string> errors_;  // from the timed screenshots and the start of the WAV
    std::vector<bool> taken_;
    std::unique_ptr<Sound> sound_;
    std::unique_ptr<VideoRecording> video_;
    int pass_starts_ = 0;  // whole passes started
};

}  // namespace capture
