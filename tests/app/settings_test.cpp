// SPDX-License-Identifier: MIT
// The settings file: its syntax, its keys, its errors (file and line, status
// 64) and its precedence under the command line, read through the same
// function the program uses.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

TEST(SettingsSyntax, LinesCommentsAndBlanks) {
    struct Case {
        const char* text;
        std::vector<app::Setting> settings;
    };
    // A "#" opens a comment only at the start of a line or after a blank. "40   # quiet" therefore
    // gives 40, while "fill#not a comment" is kept whole.
    const Case cases[] = {
        {"", {}},
        {"\n\n   \n\t\n", {}},
        {"kiosk = yes", {{"kiosk", "yes", 1}}},
        {"# a shop\n  scale=3\r\n\tmusic\t=\tno  \n", {{"scale", "3", 2}, {"music", "no", 3}}},
        {"volume = 40   # quiet, after hours\n", {{"volume", "40", 1}}},
        {"   # indented comment\nfit = fill#not a comment\n", {{"fit", "fill#not a comment", 2}}},
        // A value is everything after the first '=': paths with '=' and blanks.
        {"dir = /srv/shop window/a=b\n", {{"dir", "/srv/shop window/a=b", 1}}},
        {"data = /x # y", {{"data", "/x", 1}}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto settings = app::parse_settings(c.text, error);
        // Asserted, because the next line dereferences the result.
        ASSERT_TRUE(settings) << c.text << ": " << error;
        EXPECT_EQ(*settings, c.settings) << c.text;
    }
}

TEST(SettingsSyntax, BadLinesAreNamedByNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"kiosk yes", "line 1: not \"option = value\""},
        {"# fine\n\nscale = 2\n= 3\n", "line 4: no option before '='"},
        {"music =\n", "line 1: music has no value"},
        {"music = # nothing\n", "line 1: music has no value"},
        {"scale = 2\nvolume = 3\nscale = 4\n", "line 3: scale is set twice"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parse_settings(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// A settings file in a fresh directory, removed after the test.
class SettingsFile : public testing::Test {
  protected:
    // Writes a file below the test's directory and returns its path. The name may contain
    // directories, which are created first; the test of the default file relies on this.
    std::string write(const std::string& text, const char* name = "tinsel.conf") {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        tinsel_test::write_text(path, text);
        return path.string();
    }
    // Writes the text as tinsel.conf and reads it through --config, which is put before the other
    // arguments. Each call overwrites the previous file, so cases can run in a loop.
    std::optional<app::HostOptions> load(const std::string& text, Args args = {}) {
        args.insert(args.begin(), {"--config", write(text)});
        // Drops the message of an earlier call, so that a loop over bad files compares only its
        // own.
        error_.clear();
        return app::host_options(args, error_);
    }

    // Must stay declared before dir_, which is initialised from it: members are built in order of
    // declaration.
    const tinsel_test::TempDir temp_{"settings"};
    const fs::path dir_ = temp_.path();
    std::string error_;
};

// The values are chosen to differ from the defaults, such as volume 25 against 100 and machine at
// against pc, so a key that was ignored would show.
TEST_F(SettingsFile, EveryKeySetsItsOption) {
    const auto o = load(
        "dir = /srv/demo\ndata = /srv/pictures\nmachine = at\nadapter = enhanced\n"
        "scale = 3\nfit = fill\nfullscreen = yes\nkiosk = yes\ndisplay = 1\nmusic = no\n"
        "volume = 25\naspect = no\n");
    ASSERT_TRUE(o) << error_;
    EXPECT_EQ(o->dir, fs::path("/srv/demo"));
    EXPECT_EQ(o->data, fs::path("/srv/pictures"));
    EXPECT_EQ(o->kind, pc::Kind::at);
    EXPECT_EQ(o->adapter, pc::Adapter::enhanced);
    EXPECT_EQ(o->scale, 3);
    EXPECT_EQ(o->fit, app::Fit::fill);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_TRUE(o->kiosk);
    EXPECT_EQ(o->display, 1);
    // Music is held as a letter, 'y' or 'n', and not as a bool.
    EXPECT_EQ(o->music, 'n');
    EXPECT_EQ(o->volume, 25);
    EXPECT_FALSE(o->aspect);
}

// Errors read FILE:LINE: message. Keys are case sensitive and written without dashes, and options
// such as headless and keys, though valid on the command line, are unknown in a file.
TEST_F(SettingsFile, UnknownKeysAndBadValuesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;  // after "FILE:"
    };
    const Case cases[] = {
        {"# shop\ncolour = red\n", "2: unknown option colour"},
        {"scale = 3\nheadless = yes\n", "2: unknown option headless"},  // not a setting
        {"keys = y\n", "1: unknown option keys"},
        {"Scale = 3\n", "1: unknown option Scale"},
        {"--scale = 3\n", "1: unknown option --scale"},
        {"scale = 17\n", "1: scale: the scale must be a whole number from 1 to 16"},
        {"kiosk = true\n", "1: kiosk: 'true' is not yes or no"},
        {"aspect = 1\n", "1: aspect: '1' is not yes or no"},
        {"music = maybe\n", "1: music: 'maybe' is not yes or no"},
        {"volume = 101\n", "1: volume: the volume must be a whole number from 0 to 100"},
        {"display = -1\n", "1: display: the display must be a number from 0 to 15"},
        {"fit = stretch\n", "1: fit: 'stretch' is not whole or fill"},
        {"machine = xt\n", "1: machine: 'xt' is not a machine: pc, jr or at"},
        {"\n\nkiosk\n", "3: not \"option = value\""},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(load(c.text)) << c.text;
        EXPECT_EQ(error_, (dir_ / "tinsel.conf").string() + ":" + c.error) << c.text;
    }
}

TEST_F(SettingsFile, TheCommandLineWinsAndPrintConfigSaysWhereEachCameFrom) {
    const auto o = load("scale = 3\nmusic = no\nvolume = 30\nkiosk = yes\n",
                        {"--scale", "2", "--music=yes", "--no-aspect"});
    ASSERT_TRUE(o) << error_;
    EXPECT_EQ(o->scale, 2);
    EXPECT_EQ(o->music, 'y');
    EXPECT_EQ(o->volume, 30);
    EXPECT_TRUE(o->kiosk);
    EXPECT_FALSE(o->aspect);
    const std::string file = (dir_ / "tinsel.conf").string();
    const std::string printed = app::settings_in_force(*o);
    struct Line {
        const char* starts;
        // A string and not a pointer, because the file sources are put together at run time and
        // must outlive the table's initialisation.
        std::string source;
    };
    const Line lines[] = {
        {"scale = 2 ", "the command line"},   {"music = yes ", "the command line"},
        {"aspect = no ", "the command line"}, {"volume = 30 ", file + ":3"},
        {"kiosk = yes ", file + ":4"},        {"machine = pc ", "default"},
        {"display = 0 ", "default"},
    };
    for (const Line& line : lines) {
        // The newline in front ties the match to the start of a line, so the name cannot be found
        // inside other text.
        const size_t at = printed.find(std::string("\n") + line.starts);
        ASSERT_NE(at, std::string::npos) << line.starts << " in\n" << printed;
        // Cuts out the line without its newlines. With `at` at 10 and the next newline at 30, it
        // takes 19 characters from 11 on.
        const std::string rest = printed.substr(at + 1, printed.find('\n', at + 1) - at - 1);
        // Only the end of the line is checked, which leaves the spacing before "#" free.
        EXPECT_TRUE(rest.ends_with("# " + line.source)) << rest;
    }
}

using tinsel_test::ScopedEnv;

TEST_F(SettingsFile, TheDefaultFileIsTheUsersAndMayBeMissing) {
    // These strings must outlive the cases, which hold pointers into them. Nothing is ever written
    // below "none".
    const std::string xdg = (dir_ / "xdg").string(), home = (dir_ / "home").string(),
                      empty = (dir_ / "none").string();
    write("scale = 5\n", "xdg/tinsel/tinsel.conf");
    write("scale = 6\n", "home/.config/tinsel/tinsel.conf");
    struct Case {
        const char* xdg_config_home;
        const char* home;
        int scale;
    };
    // XDG_CONFIG_HOME is tried first and HOME's .config stands in when it is unset or relative. An
    // absolute XDG directory without a file does not fall back: the fourth case gives 0, although
    // HOME has a file that says 6.
    const Case cases[] = {
        {xdg.c_str(), home.c_str(), 5},
        {nullptr, home.c_str(), 6},
        {"relative/xdg", home.c_str(), 6},  // not absolute: ignored, as the XDG rules say
        {empty.c_str(), home.c_str(), 0},   // no file: the defaults
        {nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Both objects live to the end of the loop body, so the call below sees the case's
        // environment.
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg_config_home);
        ScopedEnv home_env("HOME", c.home);
        std::string error;
        const auto o = app::host_options({}, error);
        ASSERT_TRUE(o) << error;
        // The fallback "-" keeps a null pointer from being streamed into the message.
        EXPECT_EQ(o->scale, c.scale) << (c.xdg_config_home ? c.xdg_config_home : "-");
    }
}

// A file named with --config is required, unlike the default one. The first call bypasses load,
// which would have created the file.
TEST_F(SettingsFile, ANamedFileMustBeThere) {
    std::string error;
    EXPECT_FALSE(app::host_options({"--config", (dir_ / "missing.conf").string()}, error));
    EXPECT_NE(error.find("missing.conf"), std::string::npos) << error;
    // A broken file still lets --help and --version through.
    EXPECT_TRUE(load("colour = red\n", {"--help"}));
}

}  // namespace
