// SPDX-License-Identifier: MIT
#include "platform/capture/video_recording.h"

#include <unistd.h>

#include <cstdio>

#include "platform/pc/display.h"

namespace capture {

namespace {

// Runs a recording as two chains of events on the machine's clock: open() makes the encoder and
// begins a sound block each second, and start() begins the frames. Each event queues the next
// until finished_ is set. The events hold this object and the machine by address, so both must
// outlive them. A frame is held until the next is due, and finish() draws the held one afresh
// before writing it. A failed write sets failed_ and presses break on the machine.
constexpr uint64_t sound_block_ticks = pc::master_hz;  // a second of demo time
constexpr auto report_every = std::chrono::milliseconds(250);

double seconds_since(std::chrono::steady_clock::time_point then) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

}  // namespace

VideoRecording::VideoRecording(std::filesystem::path file, VideoSize size, int passes)
    : path_(std::move(file)), size_(size), passes_(passes) {}

bool VideoRecording::open(pc::Machine& machine, std::string& error) {
    writer_ = load_video_encoder(path_, error);
    if (!writer_ || !writer_->open(path_, size_, pc::sound_rate_hz, error)) return false;
    open_ = true;
    terminal_ = isatty(STDERR_FILENO) == 1;
    reader_ = machine.add_speaker_reader();
    schedule_sound(machine);
    return true;
}

// Renders the sound up to now; keep: into the file, else passed over.
void VideoRecording::render_sound(pc::Machine& machine, bool keep) {
    block_.clear();
    renderer_.render(machine, block_);
    machine.speaker_rendered(reader_, renderer_.events_rendered());
    if (keep && !failed_ && !writer_->add_sound(block_)) {
        failed_ = true;
        machine.press_break();
    }
}

void VideoRecording::schedule_sound(pc::Machine& machine) {
    machine.at(machine.now() + sound_block_ticks, [this, &machine] {
        // A block event still queued after finish() ends the chain here, before it touches the
        // writer.
        if (finished_) return;
        render_sound(machine, started_);
        if (started_) report(machine, false);
        schedule_sound(machine);
    });
}

void VideoRecording::start(pc::Machine& machine) {
    if (!open_ || started_) return;
    // Brings the renderer up to this tick and drops the samples; otherwise the first block kept
    // would also hold sound from before the start.
    render_sound(machine, false);
    started_ = true;
    start_ticks_ = machine.now();
    started_at_ = reported_at_ = std::chrono::steady_clock::now();
    // To the nanosecond: a screenshot at that time plus a frame's is the frame.
    std::fprintf(stderr, "video: %s from %.9f s of demo time\n", path_.c_str(),
                 pc::seconds(start_ticks_));
    take_frame(machine);
}

uint64_t VideoRecording::frame_ticks(uint64_t frame) const {
    const uint64_t rate = uint64_t(writer_->format().frames_per_second);
    // Counted from the start each time, so rounding errors do not add up; rate / 2 rounds to the
    // nearest tick. With a 1000 Hz clock and 60 frames a second, frames 1, 2 and 3 would fall at
    // 17, 33 and 50.
    return start_ticks_ + (frame * pc::master_hz + rate / 2) / rate;
}

// A frame is written once the next one's time comes, so that the last,
// whose span holds the end, can be the display as the recording ends.
bool VideoRecording::write_held(pc::Machine& machine) {
    // With nothing held, as at the first frame, this only tells whether the file is still good.
    if (!holding_ || failed_) return !failed_;
    holding_ = false;
    if (writer_->add_frame(held_)) return true;
    failed_ = true;
    machine.press_break();
    return false;
}

// The display now; drawn again only when what decides it has changed.
void VideoRecording::take_display(pc::Machine& machine) {
    pc::display_key(machine.display(), machine.now(), key_);
    // held_ keeps its picture after it is written, so an equal key holds it again without drawing;
    // width 0 means none is drawn yet.
    if (held_.width == 0 || key_ != held_key_) {
        held_ = pc::render_display(machine);
        std::swap(key_, held_key_);
    }
    holding_ = true;
}

void VideoRecording::take_frame(pc::Machine& machine) {
    if (finished_ || !write_held(machine)) return;
    take_display(machine);
    ++frames_taken_;
    // frames_taken_ is already the next frame's number: after frame 0 the event is set for frame
    // 1.
    machine.at(frame_ticks(frames_taken_), [this, &machine] { take_frame(machine); });
}

void VideoRecording::pass_done(pc::Machine& machine, int passes_done) {
    if (passes_done == 1) first_pass_ticks_ = machine.now() - start_ticks_;
    passes_done_ = passes_done;
    report(machine, !terminal_);
}

void VideoRecording::report(pc::Machine& machine, bool line_end) {
    if (!terminal_ && !line_end) return;
    if (terminal_ && !line_end && std::chrono::steady_clock::now() - reported_at_ < report_every)
        return;
    reported_at_ = std::chrono::steady_clock::now();
    const double done_s = pc::seconds(machine.now() - start_ticks_);
    const double host_s = seconds_since(started_at_);
    const double speed = host_s > 0 ? done_s / host_s : 0;
    char total[96] = "";
    if (passes_ > 0 && first_pass_ticks_ > 0) {
        const double total_s = pc::seconds(first_pass_ticks_) * passes_;
        // Each pass is taken to last as long as the first. Three passes of 20 s with 30 s done at
        // twice real time leave (60 - 30) / 2 = 15 s; the maximum keeps longer later passes from
        // giving a negative time.
        const double left_s = speed > 0 ? std::max(0.0, total_s - done_s) / speed : 0;
        std::snprintf(total, sizeof total, " of %.1f s, about %.0f s left", total_s, left_s);
    } else if (passes_ > 0) {
        std::snprintf(total, sizeof total, " (pass %d of %d)", passes_done_ + 1, passes_);
    }
    std::fprintf(stderr, "%svideo: %.1f s of demo time%s, %llu frames, %.1f x real time%s",
                 terminal_ ? "\r" : "", done_s, total, (unsigned long long)writer_->frames(), speed,
                 terminal_ ? (line_end ? "\033[K\n" : "\033[K") : "\n");
    std::fflush(stderr);
}

bool VideoRecording::finish(pc::Machine& machine, std::string& error) {
    if (!open_ || finished_) return true;
    if (started_ && !failed_) render_sound(machine, true);
    // The frame still held gives way to the display at the end; this must come before write_held,
    // which passes it to the encoder.
    if (holding_) take_display(machine);
    write_held(machine);
    finished_ = true;
    // The line that updates ends; plain lines have said the last pass.
    if (started_ && (terminal_ || passes_done_ == 0)) report(machine, true);
    if (!writer_->finish(error)) return false;
    // The writer closes its file first, then a file without a recording is removed and reported as
    // a failure.
    if (!started_) {
        error = path_.string() + ": no video: the run ended before the recording's start";
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        return false;
    }
    return true;
}

}  // namespace capture
