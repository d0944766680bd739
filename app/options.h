// The host options: what the platform takes off the command line before the
// program sees the rest of it as its command tail.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/recorder.h"
#include "platform/pc/machine.h"

namespace app {

// The exit status of a command line the host cannot take.
constexpr int usage_status = 64;

struct HostOptions {
    std::optional<std::filesystem::path> dir;
    std::optional<std::filesystem::path> data;
    bool headless = false;
    std::vector<pc::Key> keys;
    headless::Recording recording;
    std::optional<std::filesystem::path> trace;
    bool trace_ticks = false;
    pc::Kind kind = pc::Kind::pc;
    pc::Adapter adapter = pc::Adapter::cga;
    double speed = 1.0;
    int scale = 0;  // 0: the window picks the largest that fits
    bool fullscreen = false;
    bool aspect = true;
    std::optional<char> music;  // 'y' or 'n': typed when the program asks
    bool help = false;
    bool version = false;
    std::vector<std::string> tail;  // the program's words, in order
};

// Takes the host options off argv (without argv[0]). On a bad command line
// returns nothing and sets error to a one-line message.
std::optional<HostOptions> parse_options(const std::vector<std::string>& args, std::string& error);

// The words left, as the program's command tail: joined by single blanks.
std::string command_tail(const std::vector<std::string>& words);

// The usage text, ending with a line end.
std::string usage();

}  // namespace app
