// SPDX-License-Identifier: MIT
#include "platform/capture/recorder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>

#include "platform/headless/frontend.h"
#include "platform/pc/sound.h"
#include "platform/platform.h"
#include "tests/platform/capture/file_limit.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
    const tinsel_test::TempDir temp{"recorder"};
    const fs::path dir = temp.path();
};

struct Session {
    headless::ScriptedFrontend frontend{{}};
    pc::Machine machine;
    explicit Session(const fs::path& dir) : machine(config(dir), frontend) {
        pc::make_current(&machine);
    }
    ~Session() { pc::make_current(nullptr); }
    static pc::Config config(const fs::path& dir) {
        pc::Config c;
        c.demo_dir = dir;
        return c;
    }
};

bool png_size(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    width = image.width;
    height = image.height;
    png_image_free(&image);
    return true;
}

// A tune of 20,000 changes over 20 s of demo time, on the current machine.
// Returns the longest the machine's timeline was meanwhile.
size_t play_changes(pc::Machine& machine) {
    size_t longest = 0;
    platform::out(0x43, 0xB6);  // timer 2, both bytes, square wave
    for (int i = 0; i < 20000; ++i) {
        const uint16_t divisor = uint16_t(900 + (i * 37) % 3000);
        platform::out(0x42, uint8_t(divisor));
        platform::out(0x42, uint8_t(divisor >> 8));
        platform::out(0x61, uint8_t((platform::in(0x61) & ~3) | (i % 7 ? 3 : 0)));
        machine.idle(pc::master_ticks(0.001));
        longest = std::max(longest, machine.speaker().size());
    }
    return longest;
}

std::vector<int16_t> wav_samples(const fs::path& path) {
    const std::vector<uint8_t> bytes = tinsel_test::read_bytes(path);
    std::vector<int16_t> samples;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

// The sound is written as the run goes, and the machine forgets the changes
// once they are written: its timeline stays short however long the run,
// and the file holds the very samples of the whole timeline rendered at once.
TEST(Recorder, TheSoundStreamsAndTheTimelineStaysShort) {
    Scratch scratch;
    std::vector<int16_t> whole;
    {
        Session run(scratch.dir);
        run.machine.add_speaker_reader();  // one that never reads: all is kept
        play_changes(run.machine);
        pc::SpeakerRenderer().render(run.machine, whole);
        ASSERT_GT(run.machine.speaker().size(), 20000u);
    }
    Session run(scratch.dir);
    capture::Recording recording;
    recording.wav = scratch.dir / "sound.wav";
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);
    const size_t longest = play_changes(run.machine);
    std::vector<std::string> errors;
    EXPECT_TRUE(recorder.finish(run.machine, errors));
    EXPECT_LT(longest, 10000u);
    EXPECT_LT(run.machine.speaker().size(), 10000u);
    EXPECT_EQ(wav_samples(recording.wav.value()), whole);
}

// A recording that reaches the most a WAV file holds ends there with a
// line that says so; the file is kept, whole, and the run goes on.
TEST(Recorder, ASoundTooLongForAWavFileEndsItWhole) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.wav = scratch.dir / "sound.wav";
    recording.wav_limit_bytes = 96000;  // a second of sound
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);
    play_changes(run.machine);
    std::vector<std::string> errors;
    EXPECT_FALSE(recorder.finish(run.machine, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(recording.wav->string() +
                                  ": a WAV file holds no more than 96000 bytes of sound; the "
                                  "recording ends at 1.000 s of demo time, the run at 20.",
                              0),
              0u)
        << errors[0];
    const std::vector<uint8_t> wav = tinsel_test::read_bytes(*recording.wav);
    EXPECT_EQ(wav.size(), 44u + 96000);
    EXPECT_EQ(wav[40] | wav[41] << 8 | wav[42] << 16, 96000);
}

TEST(Recorder, ScreenshotsAtTheirDemoTimes) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.screenshots = {{0.5, scratch.dir / "text.png"},
                             {1.5, scratch.dir / "graphics.png"},
                             {9.0, scratch.dir / "never.png"}};
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);

    run.machine.idle(pc::master_ticks(1.0));
    ASSERT_TRUE(fs::exists(scratch.dir / "text.png"));
    EXPECT_FALSE(fs::exists(scratch.dir / "graphics.png"));
    platform::bios_set_mode(4);
    run.machine.idle(pc::master_ticks(1.0));

    unsigned width = 0, height = 0;
    ASSERT_TRUE(png_size(scratch.dir / "text.png", width, height));
    EXPECT_EQ(width, 640u);  // the machine starts in 80-column text
    EXPECT_EQ(height, 200u);
    ASSERT_TRUE(png_size(scratch.dir / "graphics.png", width, height));
    EXPECT_EQ(width, 320u);

    // The run ends before 9 s: finish says the screenshot was not taken.
    std::vector<std::string> errors;
    EXPECT_FALSE(recorder.finish(run.machine, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("never.png"), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(scratch.dir / "never.png"));
}

TEST(Recorder, BreakAfterPressesCtrlBreakAtItsTime) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.break_after_seconds = 2.0;
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);
    run.machine.idle(pc::master_ticks(1.99));
    EXPECT_FALSE(run.machine.break_pending());
    run.machine.idle(pc::master_ticks(0.02));
    EXPECT_TRUE(run.machine.break_pending());
}

TEST(Recorder, AtTheEndTheScreenTheVideoMemoryAndTheSound) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.screenshot_at_exit = scratch.dir / "exit.png";
    recording.dump_video = scratch.dir / "video.bin";
    recording.wav = scratch.dir / "sound.wav";
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);

    platform::bios_set_mode(4);
    auto vram = platform::video_memory(0xB800);
    vram[0] = 0xE4;
    vram[0x3FFF] = 0x1B;
    platform::out(0x61, platform::in(0x61) | 3);
    run.machine.idle(pc::master_ticks(0.25));

    std::vector<std::string> errors;
    EXPECT_TRUE(recorder.finish(run.machine, errors));
    EXPECT_TRUE(errors.empty());
    const std::vector<uint8_t> dump = tinsel_test::read_bytes(scratch.dir / "video.bin");
    ASSERT_EQ(dump.size(), 0x4000u);
    EXPECT_EQ(dump[0], 0xE4);
    EXPECT_EQ(dump[0x3FFF], 0x1B);
    unsigned width = 0, height = 0;
    EXPECT_TRUE(png_size(scratch.dir / "exit.png", width, height));
    EXPECT_EQ(width, 320u);
    // The whole run at 48 kHz after the 44-byte header, 16-bit mono.
    const std::vector<uint8_t> wav = tinsel_test::read_bytes(scratch.dir / "sound.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_NEAR(double(wav.size() - 44), pc::seconds(run.machine.now()) * pc::sound_rate_hz * 2, 4);
}

TEST(Recorder, AFileThatCannotBeWrittenIsReported) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.screenshot_at_exit = scratch.dir / "missing-dir" / "exit.png";
    recording.dump_video = scratch.dir / "missing-dir" / "video.bin";
    recording.wav = scratch.dir / "missing-dir" / "sound.wav";
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);
    std::vector<std::string> errors;
    EXPECT_FALSE(recorder.finish(run.machine, errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("sound.wav"), std::string::npos);  // at the start
    EXPECT_NE(errors[1].find("exit.png"), std::string::npos);
    EXPECT_NE(errors[2].find("video.bin"), std::string::npos);
}

// The sound is written on the stream's thread: a write that fails there (a
// full disk, here a file-size limit) is reported as the run ends, and the
// file is removed.
TEST(Recorder, ASoundThatCannotBeWrittenWholeIsRemoved) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.wav = scratch.dir / "sound.wav";
    capture::Recorder recorder(recording);
    std::vector<std::string> errors;
    {
        const capture_test::FileSizeLimit limit(150000);
        recorder.arm(run.machine);
        play_changes(run.machine);
        EXPECT_FALSE(recorder.finish(run.machine, errors));
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(recording.wav->string() + ": File too large", 0), 0u) << errors[0];
    EXPECT_FALSE(fs::exists(*recording.wav));
}

}  // namespace
