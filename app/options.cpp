#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "platform/pc/keys.h"

namespace app {
namespace {

bool parse_number(const std::string& text, double low, double high, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || errno != 0 || !std::isfinite(v) || v < low || v > high) return false;
    value = v;
    return true;
}

constexpr double max_demo_seconds = 1e7;  // some 115 days of demo time

using Setter = std::function<bool(HostOptions&, const std::string&, std::string&)>;

bool seconds_value(const std::string& text, double& seconds, std::string& error) {
    if (parse_number(text, 0, max_demo_seconds, seconds)) return true;
    error = "'" + text + "' is not a number of seconds";
    return false;
}

bool path_value(const std::string& text, std::optional<std::filesystem::path>& path,
                std::string& error) {
    if (text.empty()) {
        error = "an empty file name";
        return false;
    }
    path = text;
    return true;
}

// The options that take a value, and what each does with it.
const std::map<std::string, Setter>& valued_options() {
    static const std::map<std::string, Setter> options = {
        {"--dir", [](HostOptions& o, const std::string& v,
                     std::string& e) { return path_value(v, o.dir, e); }},
        {"--data", [](HostOptions& o, const std::string& v,
                      std::string& e) { return path_value(v, o.data, e); }},
        {"--keys", [](HostOptions& o, const std::string& v,
                      std::string& e) { return pc::parse_keys(v, o.keys, e); }},
        {"--break-after",
         [](HostOptions& o, const std::string& v, std::string& e) {
             double s = 0;
             if (!seconds_value(v, s, e)) return false;
             o.recording.break_after_seconds = s;
             return true;
         }},
        {"--screenshot",
         [](HostOptions& o, const std::string& v, std::string& e) {
             const size_t eq = v.find('=');
             double s = 0;
             if (eq == std::string::npos || eq + 1 == v.size()) {
                 e = "'" + v + "' is not SECONDS=FILE";
                 return false;
             }
             if (!seconds_value(v.substr(0, eq), s, e)) return false;
             o.recording.screenshots.push_back({s, v.substr(eq + 1)});
             return true;
         }},
        {"--screenshot-at-exit",
         [](HostOptions& o, const std::string& v, std::string& e) {
             return path_value(v, o.recording.screenshot_at_exit, e);
         }},
        {"--dump-video", [](HostOptions& o, const std::string& v,
                            std::string& e) { return path_value(v, o.recording.dump_video, e); }},
        {"--wav", [](HostOptions& o, const std::string& v,
                     std::string& e) { return path_value(v, o.recording.wav, e); }},
        {"--trace", [](HostOptions& o, const std::string& v,
                       std::string& e) { return path_value(v, o.trace, e); }},
        {"--machine",
         [](HostOptions& o, const std::string& v, std::string& e) {
             static const std::map<std::string, pc::Kind> kinds = {
                 {"pc", pc::Kind::pc}, {"jr", pc::Kind::jr}, {"at", pc::Kind::at}};
             auto it = kinds.find(v);
             if (it == kinds.end()) {
                 e = "'" + v + "' is not a machine: pc, jr or at";
                 return false;
             }
             o.kind = it->second;
             return true;
         }},
        {"--adapter",
         [](HostOptions& o, const std::string& v, std::string& e) {
             if (v == "cga") {
                 o.adapter = pc::Adapter::cga;
             } else if (v == "enhanced") {
                 o.adapter = pc::Adapter::enhanced;
             } else {
                 e = "'" + v + "' is not an adapter: cga or enhanced";
                 return false;
             }
             return true;
         }},
        {"--speed",
         [](HostOptions& o, const std::string& v, std::string& e) {
             if (parse_number(v, 0.1, 100, o.speed)) return true;
             e = "the speed must be a number from 0.1 to 100";
             return false;
         }},
        {"--music",
         [](HostOptions& o, const std::string& v, std::string& e) {
             if (v == "yes" || v == "no") {
                 o.music = v[0] == 'y' ? 'y' : 'n';
                 return true;
             }
             e = "'" + v + "' is not yes or no";
             return false;
         }},
        {"--scale",
         [](HostOptions& o, const std::string& v, std::string& e) {
             double n = 0;
             if (parse_number(v, 1, 16, n) && n == std::floor(n)) {
                 o.scale = int(n);
                 return true;
             }
             e = "the scale must be a whole number from 1 to 16";
             return false;
         }},
    };
    return options;
}

const std::map<std::string, std::function<void(HostOptions&)>>& flag_options() {
    static const std::map<std::string, std::function<void(HostOptions&)>> options = {
        {"--headless", [](HostOptions& o) { o.headless = true; }},
        {"--trace-ticks", [](HostOptions& o) { o.trace_ticks = true; }},
        {"--fullscreen", [](HostOptions& o) { o.fullscreen = true; }},
        {"--no-aspect", [](HostOptions& o) { o.aspect = false; }},
        {"--help", [](HostOptions& o) { o.help = true; }},
        {"--version", [](HostOptions& o) { o.version = true; }},
    };
    return options;
}

}  // namespace

std::optional<HostOptions> parse_options(const std::vector<std::string>& args, std::string& error) {
    HostOptions options;
    bool host_options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (host_options_end || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            options.tail.push_back(word);
            continue;
        }
        if (word == "--") {
            host_options_end = true;
            continue;
        }
        // "--name value" or "--name=value".
        const size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        if (auto flag = flag_options().find(name); flag != flag_options().end()) {
            if (eq != std::string::npos) {
                error = name + " takes no value";
                return std::nullopt;
            }
            flag->second(options);
            continue;
        }
        auto valued = valued_options().find(name);
        if (valued == valued_options().end()) {
            error = "unknown option " + name;
            return std::nullopt;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = word.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = name + " needs a value";
            return std::nullopt;
        }
        std::string why;
        if (!valued->second(options, value, why)) {
            error = name + ": " + why;
            return std::nullopt;
        }
    }
    return options;
}

std::string command_tail(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& word : words) {
        if (!tail.empty()) tail += ' ';
        tail += word;
    }
    return tail;
}

std::string usage() {
    return R"(usage: tinsel [host options] [--] [words for the program]
  --dir DIR              the demo directory (default $XDG_DATA_HOME/tinsel,
                         else ~/.local/share/tinsel)
  --data DIR             read the default data from DIR, not the built-in set
  --headless             no window and no sound device; runs as fast as it can
  --keys TEXT            keys typed in order (repeatable): characters, {enter}
                         {esc} {bs} {tab} {up} {down} {left} {right} {del}
                         {f1}..{f10} {break} (Ctrl-Break), {{ for a brace
  --break-after S        press Ctrl-Break S seconds of demo time after the start
  --screenshot S=FILE    a PNG of the display at S seconds (repeatable)
  --screenshot-at-exit FILE  a PNG of the display as the run ends
  --dump-video FILE      the raw screen memory as the run ends
  --wav FILE             the speaker's sound as a WAV file
  --trace FILE           one line per machine event; --trace-ticks adds ticks
  --music yes|no         answer the music question with this key
  --machine pc|jr|at     the machine emulated (default pc)
  --adapter cga|enhanced the display adapter (default cga)
  --speed X              window: X times real time, 0.1 to 100
  --scale N              window: whole-number scale, 1 to 16
  --fullscreen           window: full screen
  --no-aspect            window: square pixels, no 4:3 correction
  --help, --version      this text; the version
)";
}

}  // namespace app
