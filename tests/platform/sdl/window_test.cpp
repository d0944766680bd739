// SPDX-License-Identifier: MIT
// The window front end on SDL's offscreen video driver and its dummy audio
// driver: no display is needed, the events are pushed as SDL would deliver them.
#include "platform/sdl/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/display.h"
#include "platform/platform.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/layout.h"
#include "tests/support/environment.h"

namespace {

namespace fs = std::filesystem;

using tinsel_test::ScopedEnv;

bool has_video_driver(const char* name) {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
        if (std::string(SDL_GetVideoDriver(i)) == name) return true;
    return false;
}

class Window : public testing::Test {
  protected:
    void SetUp() override {
        if (!has_video_driver("offscreen")) GTEST_SKIP() << "SDL has no offscreen driver";
        std::string pattern = (fs::temp_directory_path() / "tinsel-sdl-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        stats_env_.emplace("TINSEL_SDL_STATS", (dir_ / "stats").c_str());
        open(options_at_scale(1));
    }
    // The tests step the machine frame by frame, and look at the window
    // after each step: the front end keeps to each frame.
    static sdl::WindowOptions options_at_scale(int scale) {
        sdl::WindowOptions options;
        options.scale = scale;
        options.run_ahead = false;
        return options;
    }
    // The front end and a machine of its own; fast, so that the frames the
    // tests run take little wall time.
    void open(sdl::WindowOptions options) {
        machine_.reset();
        frontend_.reset();
        options.speed = 50;
        std::string error;
        frontend_ = sdl::make_window_frontend(options, error);
        ASSERT_TRUE(frontend_) << error;
        pc::Config config;
        config.demo_dir = dir_;
        config.console = [](std::string_view) {};
        config.report = [](std::string_view) {};
        machine_ = std::make_unique<pc::Machine>(std::move(config), *frontend_);
        pc::make_current(machine_.get());
    }
    void TearDown() override {
        machine_.reset();
        frontend_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    static void push_text(const char* utf8) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
        SDL_PushEvent(&event);
    }
    static void push_key(SDL_Keycode key, uint16_t modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    }
    void run_frames(int frames) { machine_->idle(uint64_t(frames) * pc::master_per_frame); }
    // A frame, and the frames its picture waits to be shown.
    static constexpr int frames_to_show = 1 + int(sdl::picture_delay_frames);

    // The front end's last statistics line: frames, presented, ...
    std::vector<double> stats() {
        frontend_.reset();  // writes its last line
        std::ifstream in(dir_ / "stats");
        std::string line, last;
        while (std::getline(in, line)) last = line;
        std::vector<double> fields;
        std::istringstream words(last);
        for (double v; words >> v;) fields.push_back(v);
        return fields;
    }

    ScopedEnv video_{"SDL_VIDEODRIVER", "offscreen"};
    ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    // The software renderer: no graphics library is loaded for the tests.
    ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
    std::optional<ScopedEnv> stats_env_;
    fs::path dir_;
    std::unique_ptr<pc::Frontend> frontend_;
    std::unique_ptr<pc::Machine> machine_;
};

TEST_F(Window, KeysReachTheProgramAsDosReadsThem) {
    push_text("J\xC3\xA9");
    push_key(SDLK_UP);
    push_key(SDLK_BACKSPACE);
    push_key(SDLK_F1);
    push_key(SDLK_RETURN);
    push_key(SDLK_RETURN, KMOD_LALT);  // full screen, not a key for the program
    push_key(SDLK_ESCAPE);
    const std::vector<uint8_t> expected = {'J', 0x82, 0, 0x48, 0x08, 0, 0x3B, 0x0D, 0x1B};
    for (uint8_t byte : expected) EXPECT_EQ(platform::dos_read_key(), byte);
}

TEST_F(Window, KeysTypedAheadWaitForTheProgramUpToTheBiosLimit) {
    push_text("abcdefghijklmnopqrstuvwxyz");
    run_frames(2);  // typed while the program is busy
    push_text("!");
    std::string read;
    for (int i = 0; i < 15; ++i) read += char(platform::dos_read_key());
    EXPECT_EQ(read, "abcdefghijklmno");
    EXPECT_EQ(platform::dos_read_key(), '!');
}

TEST_F(Window, CtrlBreakEndsTheRunWhileTheProgramWaitsForAKey) {
    for (auto [key, modifiers] :
         {std::pair{SDLK_PAUSE, KMOD_LCTRL}, std::pair{SDLK_c, KMOD_RCTRL}}) {
        // What was typed ahead of the break is dropped, as DOS drops it.
        push_text("xy");
        push_key(key, uint16_t(modifiers));
        try {
            platform::dos_read_key();
            ADD_FAILURE() << "the break did not end the run";
        } catch (const platform::ProgramExit& exit) {
            EXPECT_EQ(exit.code, 0);  // the system's own Ctrl-Break ending
        }
    }
}

TEST_F(Window, PauseHoldsTheProgramUntilAKeyThatIsNotTyped) {
    for (const SDL_Keycode ender : {SDLK_RETURN, SDLK_a}) {
        push_key(SDLK_PAUSE);
        // The key comes 0.5 s of demo time later, while the pause holds.
        bool pressed = false;
        machine_->at(machine_->now() + pc::master_ticks(0.5), [&] {
            EXPECT_TRUE(machine_->paused());
            push_key(ender);
            if (ender == SDLK_a) push_text("a");  // a letter's text is the pause's too
            pressed = true;
        });
        const uint64_t start = machine_->now();
        run_frames(2);
        EXPECT_TRUE(pressed);
        EXPECT_FALSE(machine_->paused());
        EXPECT_GE(machine_->now() - start, pc::master_ticks(0.5));
    }
    push_text("b");
    EXPECT_EQ(platform::dos_read_key(), 'b');  // nothing the pauses took
}

TEST_F(Window, MMutesInTheScenesAndIsALetterInTheTextScreens) {
    platform::bios_set_mode(4);
    push_key(SDLK_m);
    push_text("m");
    run_frames(2);
    platform::bios_set_mode(1);
    push_key(SDLK_m);
    push_text("m");
    run_frames(2);
    push_text("z");
    EXPECT_EQ(platform::dos_read_key(), 'm');  // the text screen's only
    EXPECT_EQ(platform::dos_read_key(), 'z');
}

TEST_F(Window, CtrlBreakWhileTheProgramRunsIsPendingForDos) {
    push_key(SDLK_PAUSE, KMOD_LCTRL);
    run_frames(2);
    EXPECT_TRUE(machine_->break_pending());
}

TEST_F(Window, ClosingTheWindowEndsTheRunWithStatusZero) {
    run_frames(3);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    try {
        run_frames(2);
        ADD_FAILURE() << "the run went on";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 0);
    }
    // And while waiting for a key.
    SDL_PushEvent(&quit);
    EXPECT_THROW(platform::dos_read_key(), platform::ProgramExit);
}

// The width and height of a PNG file, from its header.
std::pair<uint32_t, uint32_t> png_size(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    auto word = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    return {word(16), word(20)};
}

TEST_F(Window, F12SavesA1600By1200ScreenshotInTheDemoDirectory) {
    platform::bios_set_mode(4);
    push_key(SDLK_F12);
    push_key(SDLK_F12);
    run_frames(2);
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().extension() == ".png") shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 2u);  // two in the same second: the second has its own name
    for (const fs::path& shot : shots) {
        EXPECT_EQ(shot.filename().string().rfind("tinsel-", 0), 0u) << shot;
        EXPECT_EQ(png_size(shot), (std::pair<uint32_t, uint32_t>{1600, 1200}));
    }
}

// The window's pixels where the picture is, as RGB.
pc::Image window_picture(bool fill = false) {
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
    EXPECT_NE(window, nullptr);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return {};
    const sdl::Placement place = sdl::place_picture(surface->w, surface->h, 320, 200, true, fill);
    const sdl::Rect& r = place.picture;
    pc::Image out{r.w, r.h, std::vector<uint8_t>(size_t(r.w) * size_t(r.h) * 3)};
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const auto* row = static_cast<const uint8_t*>(surface->pixels) +
                              size_t(r.y + y) * size_t(surface->pitch);
            uint32_t pixel;
            std::memcpy(&pixel, row + size_t(r.x + x) * 4, 4);
            SDL_GetRGB(pixel, surface->format, &out.rgb[(size_t(y) * r.w + x) * 3],
                       &out.rgb[(size_t(y) * r.w + x) * 3 + 1],
                       &out.rgb[(size_t(y) * r.w + x) * 3 + 2]);
        }
    return out;
}

// The window shows the machine's display as it is now, scaled.
bool shows_the_display_of(const pc::Machine& machine) {
    const pc::Image shown = window_picture();
    return shown.rgb ==
           sdl::sharp_scale(pc::render_display(machine), shown.width, shown.height).rgb;
}

// However little of the picture changes, and wherever, the window shows
// the whole picture scaled, pixel for pixel: in a window whose lines repeat
// (whole multiples), in one whose lines blend (filling a size between two
// multiples), and one narrower than the 640-pixel mode.
TEST_F(Window, EveryChangeLeavesTheWholePictureScaledExactly) {
    struct Shape {
        const char* name;
        int scale;
        bool fill;
        int w, h;  // resized to this, 0: as opened
    };
    const Shape shapes[] = {
        {"267 x 200", 1, false, 0, 0},
        {"800 x 600", 3, false, 0, 0},
        {"700 x 500, filled", 2, true, 700, 500},
    };
    // Each step changes video memory and then runs until it is shown.
    using Step = void (*)(std::span<uint8_t>);
    const std::pair<const char*, Step> steps[] = {
        {"a whole picture",
         [](std::span<uint8_t> vram) {
             for (size_t i = 0; i < 0x4000; ++i) vram[i] = uint8_t(i * 37 + i / 80);
         }},
        {"two figures far apart, one moved",
         [](std::span<uint8_t> vram) {
             for (const size_t at : {size_t(0), size_t(0x2000), size_t(0x1F00), size_t(0x3F00)})
                 for (size_t i = 0; i < 6; ++i) vram[at + i + 40] = uint8_t(0x1B * (i + 1));
         }},
        {"dots on neighbouring lines, each in other columns",
         [](std::span<uint8_t> vram) {
             for (size_t line = 20; line < 60; ++line)
                 vram[(line & 1) * 0x2000 + line / 2 * 80 + (line * 13) % 80] ^= 0xC3;
         }},
        {"the first and the last column",
         [](std::span<uint8_t> vram) {
             for (size_t line = 100; line < 104; ++line) {
                 vram[(line & 1) * 0x2000 + line / 2 * 80] ^= 0xC0;
                 vram[(line & 1) * 0x2000 + line / 2 * 80 + 79] ^= 0x03;
             }
         }},
        {"a single pixel on the last line",
         [](std::span<uint8_t> vram) { vram[0x2000 + 99 * 80 + 40] ^= 0x10; }},
    };
    for (const Shape& shape : shapes) {
        sdl::WindowOptions options = options_at_scale(shape.scale);
        options.fill = shape.fill;
        open(options);
        if (shape.w > 0) {
            SDL_Window* window = nullptr;
            for (Uint32 id = 1; id < 16 && !window; ++id) window = SDL_GetWindowFromID(id);
            ASSERT_NE(window, nullptr);
            SDL_SetWindowSize(window, shape.w, shape.h);
        }
        for (const uint8_t mode : {uint8_t(4), uint8_t(6)}) {
            platform::bios_set_mode(mode);
            run_frames(frames_to_show);
            std::span<uint8_t> vram = platform::video_memory(0xB800);
            for (const auto& [what, step] : steps) {
                step(vram);
                run_frames(frames_to_show);
                const pc::Image shown = window_picture(shape.fill);
                const pc::Image expected =
                    sdl::sharp_scale(pc::render_display(*machine_), shown.width, shown.height);
                ASSERT_EQ(shown.width, expected.width) << shape.name;
                EXPECT_TRUE(shown.rgb == expected.rgb)
                    << shape.name << ", mode " << int(mode) << ": " << what;
            }
        }
    }
}

// The sound of a moment reaches the device some 60 to 100 ms after it: the
// picture of a frame waits four frames, so that the two stay together.
TEST_F(Window, AFramesPictureShowsFourFramesLater) {
    platform::bios_set_mode(4);
    run_frames(3);
    const pc::Image before = window_picture();
    for (size_t i = 0; i < 0x2000; ++i) platform::video_memory(0xB800)[i] = 0xE4;
    for (int frame = 0; frame < 4; ++frame) {
        run_frames(1);
        EXPECT_TRUE(window_picture().rgb == before.rgb) << "shown after " << frame << " frames";
    }
    run_frames(1);
    EXPECT_TRUE(shows_the_display_of(*machine_)) << "not shown four frames later";
}

// Running ahead in the scenes, the machine's pictures wait for their time
// on the wall clock: none is shown before it, each once it has come.
TEST_F(Window, RunningAheadAPictureWaitsForItsTime) {
    sdl::WindowOptions options = options_at_scale(1);
    options.run_ahead = true;
    open(options);
    platform::bios_set_mode(4);
    // Far enough ahead (at 50 x, 0.12 s of the wall clock is 360 frames)
    // for the front end to rest: the black screen is shown meanwhile.
    run_frames(400);
    const pc::Image before = window_picture();
    for (size_t i = 0; i < 0x2000; ++i) platform::video_memory(0xB800)[i] = 0xE4;
    run_frames(2);
    EXPECT_TRUE(window_picture().rgb == before.rgb) << "shown before its time";
    run_frames(400);
    EXPECT_TRUE(shows_the_display_of(*machine_)) << "not shown once its time came";
}

TEST_F(Window, AStillPictureIsDrawnOnceAndAChangeOnceMore) {
    platform::bios_set_mode(4);
    run_frames(60);
    platform::video_memory(0xB800)[100] = 0x55;
    run_frames(60);
    const std::vector<double> fields = stats();
    ASSERT_GE(fields.size(), 4u);
    EXPECT_GE(fields[2], 120);  // frames
    // Drawn: the mode set's black screen, the change, and what the window
    // system asked to see again; nothing like one a frame.
    EXPECT_GE(fields[3], 2);
    EXPECT_LE(fields[3], 8);
}

// No display named, or one named that does not answer (a shop PC started
// before its desktop, a stale DISPLAY over ssh): no window, and one line
// that names what was tried, rather than SDL's window that draws nowhere.
TEST(WindowWithoutDisplay, SaysWhyInOneLine) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* said;
    };
    const Case cases[] = {
        {nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY"},
        {":197", nullptr, "no display could be reached (DISPLAY=:197)"},
        {":197", "tinsel-no-such-compositor",
         "no display could be reached (WAYLAND_DISPLAY=tinsel-no-such-compositor, DISPLAY=:197)"},
    };
    for (const Case& c : cases) {
        ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
        ScopedEnv x("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        std::string error;
        EXPECT_EQ(sdl::make_window_frontend({}, error), nullptr);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
