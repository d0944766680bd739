// SPDX-License-Identifier: MIT
// A video of a run: frames at the file's own rate taken from demo time, the
// speaker's sound beside them, from a start to an end the host gives.
//
// Frame k is the display at demo time start + k / rate (rounded to the
// master clock), as a screenshot at that time shows it; but the last frame,
// whose span holds the end, is the display at the end. A pass ends some
// milliseconds after a frame's time, just as its closing scroll draws the
// last strip of the opening picture: so the last frame of a pass is the
// picture its first frame shows, and a file that a player repeats has no
// seam. The sound is the
// samples the WAV recording holds for the same span: the speaker renderer
// runs from the start of the run, and what comes before the video's start
// is passed over, so that the sound at a pass's start is what follows the
// pass before it. A rate of 60 frames a second is 800 samples a frame.
//
// Progress goes to standard error: one line that updates on a terminal,
// else a line at each pass's end and at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/video.h"
#include "platform/capture/video_loader.h"
#include "platform/pc/display.h"
#include "platform/pc/machine.h"
#include "platform/pc/sound.h"

namespace capture {

class VideoRecording {
  public:
    VideoRecording(std::filesystem::path file, VideoSize size, int passes);
    VideoRecording(VideoRecording&&) = delete;  // the machine's timed events point at it

    // Creates the file and follows the speaker; false with error when the
    // file cannot be made.
    bool open(pc::Machine& machine, std::string& error);
    void start(pc::Machine& machine);
    // A pass ends here (passes_done of passes asked); false with error when
    // the file failed.
    void pass_done(pc::Machine& machine, int passes_done);
    // Ends the recording at the machine's time: the frames before it, the
    // sound up to it. False with error when the file could not be written.
    bool finish(pc::Machine& machine, std::string& error);

    bool started() const { return started_; }
    // A write failed: the run should end.
    bool failed() const { return failed_; }

  private:
    void render_sound(pc::Machine& machine, bool keep);
    void schedule_sound(pc::Machine& machine);
    void schedule_frame(pc::Machine& machine);
    uint64_t frame_ticks(uint64_t frame) const;
    void take_display(pc::Machine& machine);
    bool write_held(pc::Machine& machine);
    void take_frame(pc::Machine& machine);
    void report(pc::Machine& machine, bool line_end);

    std::filesystem::path path_;
    VideoSize size_;
    int passes_;
    std::unique_ptr<VideoEncoder> writer_;  // made by open
    pc::SpeakerRenderer renderer_;
    size_t reader_ = 0;
    std::vector<int16_t> block_;
    pc::Image held_;                       // the frame taken last, written when the next is due
    std::vector<uint8_t> held_key_, key_;  // what decided held_; scratch
    bool holding_ = false;
    uint64_t frames_taken_ = 0;
    bool open_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool failed_ = false;
    uint64_t start_ticks_ = 0;
    uint64_t first_pass_ticks_ = 0;  // the length of the first pass recorded
    int passes_done_ = 0;
    bool terminal_ = false;
    std::chrono::steady_clock::time_point started_at_, reported_at_;
};

}  // namespace capture
