// SPDX-License-Identifier: MIT
// The host options: what the platform takes off the command line before the
// program sees the rest of it as its command tail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/capture/recorder.h"
#include "platform/pc/machine.h"

namespace app {

// The exit status of a command line the host cannot take.
constexpr int usage_status = 64;

// How the picture fills the window: the largest whole multiple of its lines
// that fits, or the window's whole height (sharp, keeping the shape).
enum class Fit : uint8_t { whole, fill };

struct HostOptions {
    std::optional<std::filesystem::path> dir;
    std::optional<std::filesystem::path> data;
    bool headless = false;
    std::vector<pc::Key> keys;
    capture::Recording recording;
    std::optional<std::filesystem::path> trace;
    bool trace_ticks = false;
    pc::Kind kind = pc::Kind::pc;
    pc::Adapter adapter = pc::Adapter::cga;
    double speed = 1.0;
    int scale = 0;  // 0: the window picks the largest that fits
    bool fullscreen = false;
    bool kiosk = false;
    int display = 0;         // the screen for full screen, from 0
    std::optional<Fit> fit;  // none: whole in a window, fill in full screen
    int volume = 100;        // per cent of the speaker's full sound
    bool aspect = true;
    std::optional<char> music;                    // 'y' or 'n': typed when the program asks
    std::optional<std::filesystem::path> config;  // --config: this settings file
    bool print_config = false;
    std::optional<bool> autostart;  // --autostart on|off
    bool help = false;
    bool version = false;
    std::vector<std::string> tail;  // the program's words, in order
    // For each settings key given, where it came from ("FILE:LINE" or "the
    // command line") and its value as written.
    std::map<std::string, std::pair<std::string, std::string>> given;
};

// Takes the host options off argv (without argv[0]) on top of start (the
// settings file's). On a bad command line returns nothing and sets error to
// a one-line message.
std::optional<HostOptions> parse_options(const std::vector<std::string>& args, std::string& error,
                                         HostOptions start = {});

// The settings of a file (named file in messages) applied to options; false
// with "FILE:LINE: ..." in error for an unknown key or a bad value.
bool apply_settings(const std::vector<Setting>& settings, const std::string& file,
                    HostOptions& options, std::string& error);

// The command line on top of the settings file: the file --config names
// (which must exist), else the default one when it exists. False with a
// one-line message; the status for it is usage_status.
std::optional<HostOptions> host_options(const std::vector<std::string>& args, std::string& error);

// $XDG_CONFIG_HOME/tinsel/tinsel.conf, else ~/.config/tinsel/tinsel.conf.
std::optional<std::filesystem::path> default_config_file();
// $XDG_STATE_HOME/tinsel/window, else ~/.local/state/tinsel/window: the
// window's place between runs.
std::optional<std::filesystem::path> default_state_file();
// $XDG_DATA_HOME/tinsel, else ~/.local/share/tinsel.
std::optional<std::filesystem::path> default_demo_dir();

// The settings in force, one "key = value  # where from" a line.
std::string settings_in_force(const HostOptions& options);

// The words left, as the program's command tail: joined by single blanks.
std::string command_tail(const std::vector<std::string>& words);

// The usage text, ending with a line end.
std::string usage();

}  // namespace app
