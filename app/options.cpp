// SPDX-License-Identifier: MIT
#include "app/options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "platform/pc/keys.h"

namespace app {
namespace {

// Turns the command line and the settings file into one HostOptions. host_options parses the
// command line twice: first on its own, to learn of --help, --version and --config, then on top of
// what the settings file set, so that the command line wins. Both sources share the setters in
// valued_options, so a value meets the same checks wherever it stands. Accepted settings keys are
// noted in the given map with their origin and text, which settings_in_force prints. Failures come
// back as false or nullopt with the reason in a string.
bool parse_number(const std::string& text, double low, double high, double& value) {
    // On an empty text strtod stops at once with end at the terminator, which the test below would
    // take for a good 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // end must have reached the terminator, so "5s" fails. strtod also reads "inf" and "nan", and
    // a NaN would slip past both range comparisons, hence isfinite. value is written only once
    // everything has passed.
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

// The path is kept as written; whether it exists is left to whoever uses it. An empty text, as
// from "--dir=", is refused.
bool path_value(const std::string& text, std::optional<std::filesystem::path>& path,
                std::string& error) {
    if (text.empty()) {
        error = "an empty file name";
        return false;
    }
    path = text;
    return true;
}

// Reads a double and then asks that it be whole, so "4.0" and "1e2" pass as 4 and 100 while "2.5"
// fails. The bounds are ints, so the cast cannot overflow. range is the complete error text, and
// value keeps its old content on failure.
bool whole_value(const std::string& text, int low, int high, int& value, std::string& error,
                 const char* range) {
    double n = 0;
    if (parse_number(text, low, high, n) && n == std::floor(n)) {
        value = int(n);
        return true;
    }
    error = range;
    return false;
}

// A value given as one of two words, each standing for one setting.
template <typename T, typename Value>
bool word_value(const std::string& text, std::pair<const char*, T> first,
                std::pair<const char*, T> second, Value& value, std::string& error) {
    // The match is exact, capitals included. Value may differ from T: music, fit and autostart are
    // optionals that stay empty until one of the two words is given. The callers name T because it
    // cannot be deduced from the braced pairs.
    if (text == first.first || text == second.first) {
        value = text == first.first ? first.second : second.second;
        return true;
    }
    error = "'" + text + "' is not " + first.first + " or " + second.first;
    return false;
}

// The options that take a value, and what each does with it.
const std::map<std::string, Setter>& valued_options() {
    // apply_settings looks up "--" plus the key here with at(), which throws on a missing name.
    // Each entry of settings_keys therefore needs a setter in this table, unless yes_no_settings
    // handles it.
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
             // The first '=' splits the value, so the file name may hold more of them: "5=a=b.png"
             // means second 5 and file "a=b.png".
             const size_t eq = v.find('=');
             double s = 0;
             // The second test catches an empty file name, as in "5="; an empty time, as in
             // "=a.png", is refused by seconds_value.
             if (eq == std::string::npos || eq + 1 == v.size()) {
                 e = "'" + v + "' is not SECONDS=FILE";
                 return false;
             }
             if (!seconds_value(v.substr(0, eq), s, e)) return false;
             // Each use adds one more picture, where the single-valued options keep only the last
             // value given.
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
        {"--video",
         [](HostOptions& o, const std::string& v, std::string& e) {
             // The path is already stored when the format is refused. That does no harm, since
             // parse_options then gives up the whole HostOptions.
             if (!path_value(v, o.recording.video, e)) return false;
             if (capture::video_format(v)) return true;
             e = "'" + v + "' is not a .mp4, .mkv, .gif or .webp file";
             return false;
         }},
        {"--video-size",
         [](HostOptions& o, const std::string& v, std::string& e) {
             // "1440x1080" splits at index 4 into 1440 and 1080. Only a small x separates, and a
             // second one fails as part of the height.
             const size_t x = v.find('x');
             int width = 0, height = 0;
             const char* range = "not WIDTHxHEIGHT, even numbers from 2 to 4096";
             if (x == std::string::npos || !whole_value(v.substr(0, x), 2, 4096, width, e, range) ||
                 !whole_value(v.substr(x + 1), 2, 4096, height, e, range))
                 return false;
             // Both numbers are within range here; this refuses odd ones, such as 1441x1080, with
             // the same text.
             if (width % 2 || height % 2) {
                 e = range;
                 return false;
             }
             o.recording.video_size = {width, height};
             return true;
         }},
        {"--video-from",
         [](HostOptions& o, const std::string& v, std::string& e) {
             if (v != "title" && v != "pass") {
                 e = "'" + v + "' is not title or pass";
                 return false;
             }
             o.recording.video_from_title = v == "title";
             return true;
         }},
        {"--passes",
         [](HostOptions& o, const std::string& v, std::string& e) {
             return whole_value(v, 1, 100'000, o.recording.passes, e,
                                "a whole number, 1 to 100000");
         }},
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
             // The letters are the key bytes themselves: main wraps the chosen one in a pc::Key as
             // the front end's music answer. Left unset, no answer is supplied.
             return word_value<char>(v, {"yes", 'y'}, {"no", 'n'}, o.music, e);
         }},
        {"--display",
         [](HostOptions& o, const std::string& v, std::string& e) {
             return whole_value(v, 0, 15, o.display, e,
                                "the display must be a number from 0 to 15");
         }},
        {"--volume",
         [](HostOptions& o, const std::string& v, std::string& e) {
             return whole_value(v, 0, 100, o.volume, e,
                                "the volume must be a whole number from 0 to 100");
         }},
        {"--fit",
         [](HostOptions& o, const std::string& v, std::string& e) {
             // An unset fit differs from whole: main then leaves the window's own choice alone,
             // which default_text describes as depending on full screen.
             return word_value<Fit>(v, {"whole", Fit::whole}, {"fill", Fit::fill}, o.fit, e);
         }},
        {"--config", [](HostOptions& o, const std::string& v,
                        std::string& e) { return path_value(v, o.config, e); }},
        {"--autostart",
         [](HostOptions& o, const std::string& v, std::string& e) {
             // Three states matter to main: unset runs the program, while on and off write or
             // remove the entry and end there.
             return word_value<bool>(v, {"on", true}, {"off", false}, o.autostart, e);
         }},
        {"--scale",
         [](HostOptions& o, const std::string& v, std::string& e) {
             return whole_value(v, 1, 16, o.scale, e,
                                "the scale must be a whole number from 1 to 16");
         }},
    };
    return options;
}

// These stand apart from valued_options because they take no value: parse_options looks here first
// and refuses "--kiosk=yes". A flag that is also a settings key needs a line in flag_settings too,
// or --print-config would not show that the command line set it.
const std::map<std::string, std::function<void(HostOptions&)>>& flag_options() {
    static const std::map<std::string, std::function<void(HostOptions&)>> options = {
        {"--headless", [](HostOptions& o) { o.headless = true; }},
        {"--trace-ticks", [](HostOptions& o) { o.trace_ticks = true; }},
        {"--fullscreen", [](HostOptions& o) { o.fullscreen = true; }},
        {"--kiosk", [](HostOptions& o) { o.kiosk = true; }},
        {"--print-config", [](HostOptions& o) { o.print_config = true; }},
        {"--no-aspect", [](HostOptions& o) { o.aspect = false; }},
        {"--help", [](HostOptions& o) { o.help = true; }},
        {"--version", [](HostOptions& o) { o.version = true; }},
    };
    return options;
}

// The settings file's keys, in the order --print-config lists them; each is
// the long name of the command line's option. The yes|no keys set a flag.
constexpr std::array<const char*, 12> settings_keys = {"dir",     "data",  "machine",    "adapter",
                                                       "scale",   "fit",   "fullscreen", "kiosk",
                                                       "display", "music", "volume",     "aspect"};

// In the settings file these keys take yes or no, while the command line has bare flags. The
// member pointers let apply_settings write the field without a setter for each. There is no
// "--aspect" or valued "--kiosk", so these keys must be caught before the lookup in
// valued_options.
const std::map<std::string, bool HostOptions::*>& yes_no_settings() {
    static const std::map<std::string, bool HostOptions::*> settings = {
        {"fullscreen", &HostOptions::fullscreen},
        {"kiosk", &HostOptions::kiosk},
        {"aspect", &HostOptions::aspect},
    };
    return settings;
}

// The command-line flags that are a settings key's yes or no.
const std::map<std::string, std::pair<std::string, std::string>>& flag_settings() {
    // Maps a flag to the key and the text to show for it, so that --no-aspect is listed as "aspect
    // = no". Flags without a settings key, such as --headless, are left out.
    static const std::map<std::string, std::pair<std::string, std::string>> flags = {
        {"--fullscreen", {"fullscreen", "yes"}},
        {"--kiosk", {"kiosk", "yes"}},
        {"--no-aspect", {"aspect", "no"}},
    };
    return flags;
}

// Decides both which keys the settings file may hold and which command-line options are noted in
// the given map.
bool is_settings_key(const std::string& key) {
    return std::find(settings_keys.begin(), settings_keys.end(), key) != settings_keys.end();
}

constexpr const char* command_line = "the command line";

// What a key is when nothing sets it.
std::string default_text(const std::string& key) {
    // These texts are only printed; they set nothing. They must be kept in step with what an unset
    // option really does, and each settings key except dir needs one, or at() throws.
    static const std::map<std::string, std::string> defaults = {
        {"data", "(the built-in pictures)"},
        {"machine", "pc"},
        {"adapter", "cga"},
        {"scale", "(the largest that fits)"},
        {"fit", "(whole in a window, fill in full screen)"},
        {"fullscreen", "no"},
        {"kiosk", "no"},
        {"display", "0"},
        {"music", "(asked)"},
        {"volume", "100"},
        {"aspect", "yes"},
    };
    // The demo directory depends on the environment, so it is worked out at each call and not kept
    // in the static table.
    if (key == "dir") {
        const auto dir = default_demo_dir();
        return dir ? dir->string() : "(none: no home directory)";
    }
    return defaults.at(key);
}

// $NAME/rest when NAME is an absolute path, else $HOME/home_rest.
std::optional<std::filesystem::path> xdg_path(const char* name, const char* home_rest,
                                              const char* rest) {
    const char* base = std::getenv(name);
    // A relative or empty value is treated as unset. With XDG_DATA_HOME=/srv the demo directory is
    // /srv/tinsel; without it, HOME=/home/me gives /home/me/.local/share/tinsel.
    if (base && base[0] == '/') return std::filesystem::path(base) / rest;
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::filesystem::path(home) / home_rest / rest;
    return std::nullopt;
}

}  // namespace

// host_options falls back on this path when --config is absent, and there a missing file is no
// error.
std::optional<std::filesystem::path> default_config_file() {
    return xdg_path("XDG_CONFIG_HOME", ".config", "tinsel/tinsel.conf");
}

// The last part, "window", is a file and not a directory; main hands the path to the window as its
// state file.
std::optional<std::filesystem::path> default_state_file() {
    return xdg_path("XDG_STATE_HOME", ".local/state", "tinsel/window");
}

std::optional<std::filesystem::path> default_demo_dir() {
    return xdg_path("XDG_DATA_HOME", ".local/share", "tinsel");
}

// Applies the settings in order and stops at the first bad one, leaving options partly filled;
// host_options drops them in that case. Should a key come twice, the later value and its line
// replace the earlier.
bool apply_settings(const std::vector<Setting>& settings, const std::string& file,
                    HostOptions& options, std::string& error) {
    for (const Setting& setting : settings) {
        const std::string where = file + ":" + std::to_string(setting.line);
        std::string why;
        bool good = true;
        // This test has to come first: the yes or no keys are in settings_keys as well, but have
        // no entry in valued_options.
        if (auto flag = yes_no_settings().find(setting.key); flag != yes_no_settings().end()) {
            good = word_value<bool>(setting.value, {"yes", true}, {"no", false},
                                    options.*flag->second, why);
        } else if (is_settings_key(setting.key)) {
            good = valued_options().at("--" + setting.key)(options, setting.value, why);
        } else {
            error = where + ": unknown option " + setting.key;
            return false;
        }
        if (!good) {
            error = where + ": " + setting.key + ": " + why;
            return false;
        }
        // Noted only after the value was accepted, as origin and text, for example "tinsel.conf:3"
        // and "80". The command line may overwrite it later.
        options.given[setting.key] = {where, setting.value};
    }
    return true;
}

std::optional<HostOptions> host_options(const std::vector<std::string>& args, std::string& error) {
    // This first pass also reports mistakes on the command line before the settings file is
    // touched.
    auto alone = parse_options(args, error);
    if (!alone) return std::nullopt;
    if (alone->help || alone->version) return alone;  // whatever the file says
    const std::optional<std::filesystem::path> file =
        alone->config ? alone->config : default_config_file();
    // The file's settings go onto fresh options and not onto those of the first pass. Otherwise
    // the second pass would add the repeatable options and the program's words a second time.
    HostOptions start;
    std::error_code ec;
    // Only a file named with --config has to exist; a missing default file simply leaves the
    // defaults.
    if (file && (alone->config || std::filesystem::exists(*file, ec))) {
        if (!std::filesystem::exists(*file, ec)) {
            error = "the settings file " + file->string() + " is not there";
            return std::nullopt;
        }
        std::ifstream in(*file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // An empty file is accepted: copying no characters sets the fail bit on text, not on in. A
        // file that could not be opened leaves in failed and ends here.
        if (!in || in.bad()) {
            error = "cannot read the settings file " + file->string();
            return std::nullopt;
        }
        std::string why;
        const auto settings = parse_settings(text.str(), why);
        if (!settings) {
            // "line N: ..." becomes "FILE:N: ...".
            error = file->string() + ":" + why.substr(why.find(' ') + 1);
            return std::nullopt;
        }
        if (!apply_settings(*settings, file->string(), start, error)) return std::nullopt;
    }
    // Whatever the command line names replaces the file's value, in the options and in the given
    // map alike.
    return parse_options(args, error, std::move(start));
}

// Prints the text as it was given, not the parsed value, so "volume = 1e2" appears just so. In
// each given entry, first is the origin and second the text.
std::string settings_in_force(const HostOptions& options) {
    std::string out;
    for (const char* key : settings_keys) {
        const auto given = options.given.find(key);
        std::string line =
            std::string(key) + " = " +
            (given != options.given.end() ? given->second.second : default_text(key));
        // Pads to column 40 but keeps at least two spaces before the '#': "volume = 100" grows
        // from 12 to 40 characters, and a line of 45 to 47.
        line.resize(std::max<size_t>(line.size() + 2, 40), ' ');
        out +=
            line + "# " + (given != options.given.end() ? given->second.first : "default") + "\n";
    }
    return out;
}

// Later words override earlier ones, and start supplies whatever no word sets. On failure the
// partly filled options are dropped and only error is left.
std::optional<HostOptions> parse_options(const std::vector<std::string>& args, std::string& error,
                                         HostOptions start) {
    HostOptions options = std::move(start);
    bool host_options_end = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A word without two leading dashes belongs to the program, even "-x", and may stand
        // between host options. Past a lone "--" everything does.
        if (host_options_end || word.size() < 2 || word.compare(0, 2, "--") != 0) {
            options.tail.push_back(word);
            continue;
        }
        // The first "--" is swallowed; a second one is caught by the test above and reaches the
        // program.
        if (word == "--") {
            host_options_end = true;
            continue;
        }
        // "--name value" or "--name=value".
        const size_t eq = word.find('=');
        // Without an '=' eq is npos, and substr then gives the whole word. With one, the cut is at
        // the first: "--screenshot=5=a.png" leaves "5=a.png" as the value.
        const std::string name = word.substr(0, eq);
        if (auto flag = flag_options().find(name); flag != flag_options().end()) {
            if (eq != std::string::npos) {
                error = name + " takes no value";
                return std::nullopt;
            }
            flag->second(options);
            // The setter has already changed the field; this only notes the origin for
            // --print-config.
            if (auto setting = flag_settings().find(name); setting != flag_settings().end())
                options.given[setting->second.first] = {command_line, setting->second.second};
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
            // The next word is taken whatever it looks like, so "--dir --headless" names a
            // directory "--headless". Advancing i keeps it from being read again as an option.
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
        // substr(2) drops the dashes to get the settings key. Options that the settings file
        // cannot hold, such as --keys, are not noted.
        if (is_settings_key(name.substr(2))) options.given[name.substr(2)] = {command_line, value};
    }
    return options;
}

// Joins with single spaces and no quoting, so the bounds of a word that holds spaces are lost.
// Empty words at the front vanish, while one in the middle leaves two spaces: "a", "", "b" gives
// "a  b". The length is not limited here; main warns beyond 127 characters.
std::string command_tail(const std::vector<std::string>& words) {
    std::string tail;
    for (const std::string& word : words) {
        if (!tail.empty()) tail += ' ';
        tail += word;
    }
    return tail;
}

// The ranges and defaults in this text are written by hand; a change to a setter or to
// default_text has to be repeated here. main prints it to standard output for --help and to
// standard error after a bad option. The raw string ends at the first closing parenthesis followed
// by a double quote, so the text must not contain that pair.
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
  --video FILE           the display and the sound as a video: FILE.mp4
                         (H.264 and AAC, for a television) or FILE.mkv
                         (lossless), FILE.gif or FILE.webp (an animated
                         picture, silent); from the first whole pass on
  --video-size WxH       the video's frame (default 1440x1080)
  --video-from title|pass  start the video at the title, or at a pass
  --passes N             end the run after N whole passes of the cycle
  --trace FILE           one line per machine event; --trace-ticks adds ticks
  --music yes|no         answer the music question with this key
  --machine pc|jr|at     the machine emulated (default pc)
  --adapter cga|enhanced the display adapter (default cga)
  --speed X              window: X times real time, 0.1 to 100
  --scale N              window: whole-number scale, 1 to 16
  --fit whole|fill       window: whole multiples of the lines, or the full height
  --fullscreen           window: full screen
  --kiosk                window: full screen for a shop window (see the README)
  --display N            window: the screen for full screen, from 0
  --volume N             window: the sound's volume, 0 to 100 (default 100)
  --config FILE          the settings file (default
                         $XDG_CONFIG_HOME/tinsel/tinsel.conf)
  --print-config         the settings in force and where each came from
  --autostart on|off     start tinsel with the desktop session, or not
  --no-aspect            window: square pixels, no 4:3 correction
  --help, --version      this text; the version
)";
}

}  // namespace app
