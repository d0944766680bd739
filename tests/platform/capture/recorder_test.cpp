#include "platform/capture/recorder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/headless/frontend.h"
#include "platform/pc/sound.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() /
              ("tinsel_recorder_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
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

std::vector<uint8_t> bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool png_size(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    width = image.width;
    height = image.height;
    png_image_free(&image);
    return true;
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
    const std::vector<uint8_t> dump = bytes_of(scratch.dir / "video.bin");
    ASSERT_EQ(dump.size(), 0x4000u);
    EXPECT_EQ(dump[0], 0xE4);
    EXPECT_EQ(dump[0x3FFF], 0x1B);
    unsigned width = 0, height = 0;
    EXPECT_TRUE(png_size(scratch.dir / "exit.png", width, height));
    EXPECT_EQ(width, 320u);
    // The whole run at 48 kHz after the 44-byte header, 16-bit mono.
    const std::vector<uint8_t> wav = bytes_of(scratch.dir / "sound.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_NEAR(double(wav.size() - 44), pc::seconds(run.machine.now()) * pc::sound_rate_hz * 2, 4);
}

TEST(Recorder, AFileThatCannotBeWrittenIsReported) {
    Scratch scratch;
    Session run(scratch.dir);
    capture::Recording recording;
    recording.screenshot_at_exit = scratch.dir / "missing-dir" / "exit.png";
    recording.dump_video = scratch.dir / "missing-dir" / "video.bin";
    capture::Recorder recorder(recording);
    recorder.arm(run.machine);
    std::vector<std::string> errors;
    EXPECT_FALSE(recorder.finish(run.machine, errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("exit.png"), std::string::npos);
    EXPECT_NE(errors[1].find("video.bin"), std::string::npos);
}

}  // namespace
