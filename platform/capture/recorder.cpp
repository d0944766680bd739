// SPDX-License-Identifier: MIT
#include "platform/capture/recorder.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "platform/capture/screenshot.h"
#include "platform/capture/speaker_stream.h"
#include "platform/capture/video_dump.h"
#include "platform/capture/video_recording.h"
#include "platform/capture/wav.h"
#include "platform/pc/display.h"
#include "platform/pc/sound.h"

namespace capture {

// Turns a run into files by hanging callbacks on the machine's clock: arm() books the screenshots,
// the break and the first sound block, and each sound block books the next. Sound goes from the
// speaker timeline through the stream's threads to the WAV file, while pass_starts() drives the
// video and tells the run when to stop. arm() comes first; finish() then passes on the errors
// gathered on the way and completes the files still open.
constexpr uint64_t sound_block_ticks = pc::master_hz;  // a second of demo time

struct Recorder::Sound {
    WavWriter wav;
    bool writing = true;  // false once a write failed or the file is full
    double full_at_seconds = 0;
    size_t reader = 0;
    uint64_t given = 0;  // the changes handed to the stream, counted from the first ever
    // Last, so that its threads, which write to the file, end first.
    SpeakerStream stream{[this](std::span<const int16_t> samples) { write(samples); }};

    // On the stream's thread. A file that failed or is full takes no more.
    void write(std::span<const int16_t> samples) {
        if (!writing || wav.append(samples)) return;
        writing = false;
        // Two bytes a sample: 2000 bytes of data are 1000 samples, which the rate turns into
        // seconds.
        if (wav.full()) full_at_seconds = double(wav.data_bytes() / 2) / pc::sound_rate_hz;
    }
};

Recorder::Recorder(Recording recording) : recording_(std::move(recording)) {}
// Defined here because Sound and VideoRecording are incomplete types in the header, where
// unique_ptr could not delete them.
Recorder::~Recorder() = default;

// Hands the changes up to now to the stream, which renders and writes them
// on its threads, and lets the machine forget them.
void Recorder::record_sound(pc::Machine& machine) {
    Sound& sound = *sound_;
    const std::vector<pc::SpeakerEvent>& timeline = machine.speaker();
    const uint64_t base = machine.speaker_base();
    // The timeline may still hold changes already given: with base 100, given 105 and 8 changes in
    // it, the span skips 5 and hands over 3, and given becomes 108.
    const uint64_t from = std::max(sound.given, base);
    sound.stream.render(std::span(timeline).subspan(size_t(from - base)), machine.now());
    sound.given = base + timeline.size();
    machine.speaker_rendered(sound.reader, sound.given);
}

void Recorder::schedule_sound(pc::Machine& machine) {
    machine.at(machine.now() + sound_block_ticks, [this, &machine] {
        if (!sound_) return;  // finished: the machine may still run on (an end screen held)
        record_sound(machine);
        schedule_sound(machine);
    });
}

void Recorder::arm(pc::Machine& machine) {
    taken_.assign(recording_.screenshots.size(), false);
    for (size_t i = 0; i < recording_.screenshots.size(); ++i) {
        machine.at(pc::master_ticks(recording_.screenshots[i].seconds), [this, i, &machine] {
            // Set once the moment comes, whether or not the file can be written, so that finish()
            // does not also report a failed write as a time never reached.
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
    if (recording_.video) {
        video_ = std::make_unique<VideoRecording>(*recording_.video, recording_.video_size,
                                                  recording_.passes);
        std::string error;
        if (!video_->open(machine, error)) {
            errors_.push_back(error);
            // With video_ empty although a video was asked for, video_failed() is true and the
            // next pass_starts() ends the run.
            video_.reset();
        } else if (recording_.video_from_title) {
            video_->start(machine);
        }
    }
    if (recording_.wav) {
        sound_ = std::make_unique<Sound>();
        std::string error;
        sound_->wav.set_data_limit(recording_.wav_limit_bytes);
        if (sound_->wav.open(*recording_.wav, pc::sound_rate_hz, error)) {
            sound_->reader = machine.add_speaker_reader();
            schedule_sound(machine);
        } else {
            errors_.push_back(error);
            sound_.reset();
        }
    }
}

bool Recorder::finish(pc::Machine& machine, std::vector<std::string>& errors) {
    const size_t before = errors.size();
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
    for (size_t i = 0; i < recording_.screenshots.size(); ++i) {
        // The size test covers a finish() without arm(), when taken_ is empty.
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
    if (video_ && !video_->finish(machine, error)) errors.push_back(error);
    if (sound_) {
        // The order matters: the changes since the last block go in first, then stream.finish()
        // joins the threads, and only then is the WAV file they write to finished and its state
        // read here.
        record_sound(machine);
        sound_->stream.finish();
        if (!sound_->wav.finish(error)) {
            errors.push_back(error);
        } else if (sound_->wav.full()) {
            char line[200];
            std::snprintf(line, sizeof line,
                          ": a WAV file holds no more than %llu bytes of sound; the recording "
                          "ends at %.3f s of demo time, the run at %.3f s",
                          (unsigned long long)recording_.wav_limit_bytes, sound_->full_at_seconds,
                          pc::seconds(machine.now()));
            errors.push_back(recording_.wav->string() + line);
        }
        // An empty sound_ is what stops the block still booked on the machine from recording or
        // booking another.
        sound_.reset();
    }
    return errors.size() == before;
}

bool Recorder::pass_starts(pc::Machine& machine, bool melody_from_start) {
    // Tested before the melody, so a failed video ends the run at the start of a partial pass too.
    if (video_failed()) return true;
    if (!melody_from_start) return false;
    // With passes at 2, the first whole start begins the video, the second reports pass 1 done,
    // and the third reports pass 2 done and returns true, as 3 > 2.
    ++pass_starts_;
    if (video_ && pass_starts_ == 1) video_->start(machine);
    if (video_ && pass_starts_ > 1) video_->pass_done(machine, pass_starts_ - 1);
    return recording_.passes > 0 && pass_starts_ > recording_.passes;
}

bool Recorder::video_failed() const {
    return recording_.video && (!video_ || video_->failed());
}

}  // namespace capture
