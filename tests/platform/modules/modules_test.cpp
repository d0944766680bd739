// SPDX-License-Identifier: MIT
// The program's modules (platform/modules) over the built tinsel binary: the
// program needs none of the window's or the video writer's libraries, a
// headless run maps none of them, a run that asks for one loads it from the
// folder beside the program only, and a module that cannot be loaded ends
// the run with one line naming its path and the loader's reason, status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

const fs::path program = fs::path(TINSEL_BINARY_DIR) / "app" / "tinsel";
const fs::path module_dir = fs::path(TINSEL_BINARY_DIR) / "lib" / "tinsel";

using tinsel_test::Ended;

// Runs binary with args in the folder cwd, with the variables env added to
// the environment.
Ended run(const fs::path& binary, const std::vector<std::string>& args, const fs::path& cwd,
          const std::vector<std::pair<std::string, std::string>>& env = {}) {
    tinsel_test::Launch launch;
    launch.cwd = cwd;
    launch.env = env;
    return tinsel_test::run_program(binary, args, launch);
}

// What a command prints, or nothing when it cannot be started.
std::optional<std::string> output_of(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char block[4096];
    for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;) text.append(block, got);
    return pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

// The libraries an ELF file names as NEEDED, by readelf.
std::optional<std::vector<std::string>> needed(const fs::path& file) {
    const auto text = output_of("readelf -d '" + file.string() + "' 2>/dev/null");
    if (!text) return std::nullopt;
    std::vector<std::string> names;
    constexpr std::string_view mark = "Shared library: [";
    for (size_t at = text->find(mark); at != std::string::npos; at = text->find(mark, at)) {
        at += mark.size();
        names.push_back(text->substr(at, text->find(']', at) - at));
    }
    return names;
}

bool names_any(const std::vector<std::string>& libraries, const std::vector<std::string>& starts) {
    for (const std::string& library : libraries)
        for (const std::string& start : starts)
            if (library.starts_with(start)) return true;
    return false;
}

const std::vector<std::string> sdl_libraries = {"libSDL"};
const std::vector<std::string> ffmpeg_libraries = {"libav", "libsw"};

// The words of a command line with no quoting: "--keys y --break-after 1".
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> list;
    for (size_t at = 0; at < line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        list.emplace_back(line.substr(at, end - at));
        at = end + 1;
    }
    return list;
}

// A demo directory whose store name is chosen, so that "y" starts the scenes.
void make_demo(const fs::path& work) {
    const Ended made =
        run(program, words("--headless --dir demo --keys yyn --break-after 5"), work);
    ASSERT_EQ(made.status, 0) << made.stderr_text;
}

TEST(Modules, TheProgramNeedsNeitherSdlNorFfmpegAndEachModuleItsOwn) {
    if (!needed(program)) GTEST_SKIP() << "needs readelf";
    struct Case {
        fs::path file;
        std::vector<std::string> must, must_not;
    };
    const Case cases[] = {
        {program, {"libc.so"}, {"libSDL", "libav", "libsw"}},
        {module_dir / "window.so", sdl_libraries, ffmpeg_libraries},
        {module_dir / "video.so", {"libavcodec", "libavformat"}, sdl_libraries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        if (!fs::exists(c.file) && c.file != program) continue;  // a build without a window
        const auto libraries = needed(c.file);
        ASSERT_TRUE(libraries);
        EXPECT_TRUE(names_any(*libraries, c.must)) << "names none of " << c.must.front();
        EXPECT_FALSE(names_any(*libraries, c.must_not)) << "names " << c.must_not.front();
    }
}

// The dynamic loader's own account (LD_DEBUG=files) of every file the run
// mapped, with --video for contrast: the same account shows the module then.
TEST(Modules, AHeadlessRunMapsNoModuleUntilAVideoAsksForOne) {
    tinsel_test::TempDir work("modules-maps");
    make_demo(work.path());
    struct Case {
        const char* what;
        const char* args;
        bool video;
    };
    const Case cases[] = {
        {"a plain run", "", false},
        {"with the outputs that need no module",
         " --wav tune.wav --screenshot 1=title.png --dump-video screen.bin", false},
        {"with a video", " --video-from title --video-size 64x48 --video v.gif", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path log = work / "ld";
        const auto args =
            words("--headless --dir demo --keys y --break-after 2" + std::string(c.args));
        const Ended ended = run(program, args, work.path(),
                                {{"LD_DEBUG", "files"}, {"LD_DEBUG_OUTPUT", log.string()}});
        EXPECT_EQ(ended.status, 0) << ended.stderr_text;
        std::string mapped;
        for (const auto& entry : fs::directory_iterator(work.path()))
            if (entry.path().filename().string().starts_with("ld.")) {
                mapped += tinsel_test::read_text(entry.path());
                fs::remove(entry.path());
            }
        ASSERT_NE(mapped.find("libc.so"), std::string::npos) << "no account of the run";
        EXPECT_EQ(mapped.find("libSDL"), std::string::npos);
        EXPECT_EQ(mapped.find("window.so"), std::string::npos);
        EXPECT_EQ(mapped.find("video.so") != std::string::npos, c.video);
        EXPECT_EQ(mapped.find("libavcodec") != std::string::npos, c.video);
    }
}

// A copy of the program in a folder of its own, whose lib/tinsel holds what
// each case puts there. The run's working folder and LD_LIBRARY_PATH both
// offer the real modules, which must not be taken.
TEST(Modules, AModuleThatCannotBeLoadedIsOneLineNamingItAndStatusOne) {
    if (!fs::exists(module_dir / "window.so")) GTEST_SKIP() << "a build without a window";
    tinsel_test::TempDir work("modules-broken");
    make_demo(work.path());
    const fs::path offered = work / "offered";
    fs::create_directories(offered / "lib" / "tinsel");
    fs::create_directories(offered / "bin");
    for (const char* name : {"window.so", "video.so"}) {
        fs::copy_file(module_dir / name, offered / "lib" / "tinsel" / name);
        fs::copy_file(module_dir / name, offered / "bin" / name);
    }
    fs::copy(work / "demo", offered / "bin" / "demo", fs::copy_options::recursive);

    const auto window_run = words("--dir demo --keys y --break-after 1");
    const auto video_run = words(
        "--headless --dir demo --keys y --break-after 1 --video-from title --video-size 64x48 "
        "--video v.gif");
    struct Case {
        const char* what;
        const char* module;
        const char* content;  // a copy of this module, "" an empty file, nullptr none
        const std::vector<std::string>& args;
        const char* reason;
    };
    const Case cases[] = {
        {"no window module", "window.so", nullptr, window_run, "cannot open shared object file"},
        {"an empty window module", "window.so", "", window_run, "file too short"},
        {"a window module without its entry", "window.so", "video.so", window_run,
         "undefined symbol: tinsel_make_window"},
        {"no video module", "video.so", nullptr, video_run, "cannot open shared object file"},
        {"a video module without its entry", "video.so", "window.so", video_run,
         "undefined symbol: tinsel_make_video_encoder"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path top = work / ("copy" + std::to_string(n++));
        const fs::path modules = top / "lib" / "tinsel";
        fs::create_directories(modules);
        fs::create_directories(top / "bin");
        fs::copy_file(program, top / "bin" / "tinsel");
        if (c.content && *c.content) fs::copy_file(module_dir / c.content, modules / c.module);
        if (c.content && !*c.content) tinsel_test::write_text(modules / c.module, "");

        const Ended ended = run(top / "bin" / "tinsel", c.args, offered / "bin",
                                {{"LD_LIBRARY_PATH", (offered / "lib" / "tinsel").string()},
                                 {"SDL_VIDEODRIVER", "offscreen"}});
        const std::string& text = ended.stderr_text;
        EXPECT_EQ(ended.status, 1) << text;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
        EXPECT_EQ(text.rfind("tinsel: ", 0), 0u) << text;
        EXPECT_NE(text.find((modules / c.module).string() + ": "), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        if (c.module == std::string("window.so")) {
            EXPECT_NE(text.find("--headless runs without one"), std::string::npos) << text;
        }
    }
}

// The window module loads whole (RTLD_NOW: every symbol it takes from the
// program is there) wherever no window can be opened: the reason is SDL's.
TEST(Modules, TheWindowModuleLoadsAndSdlGivesTheReasonWithoutAWindow) {
    if (!fs::exists(module_dir / "window.so")) GTEST_SKIP() << "a build without a window";
    tinsel_test::TempDir work("modules-window");
    make_demo(work.path());
    const Ended ended = run(program, words("--dir demo --keys y --break-after 1"), work.path(),
                            {{"SDL_VIDEODRIVER", "none-such"}});
    EXPECT_EQ(ended.status, 1) << ended.stderr_text;
    EXPECT_EQ(ended.stderr_text.rfind("tinsel: no window: ", 0), 0u) << ended.stderr_text;
    EXPECT_EQ(ended.stderr_text.find("module"), std::string::npos) << ended.stderr_text;
}

}  // namespace
