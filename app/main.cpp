// SPDX-License-Identifier: MIT
// The tinsel program: takes the host options, builds the emulated PC with a
// front end, runs the program on it and turns its end into the exit status.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <system_error>

#include "app/autostart.h"
#include "app/options.h"
#include "control/demo.h"
#include "data/default_data.h"
#include "platform/capture/output_file.h"
#include "platform/capture/recorder.h"
#include "platform/headless/frontend.h"
#include "platform/modules/modules.h"
#include "platform/pc/machine.h"
#include "platform/pc/trace.h"
#include "platform/sdl/module.h"
#include "runtime/startup.h"

namespace {

constexpr int environment_status = 1;   // the host could not set the run up
constexpr int internal_status = 70;     // a fault of Tinsel itself
constexpr size_t dos_tail_chars = 127;  // what the program segment prefix holds

void error_line(const std::string& text) {
    std::cerr << "tinsel: " << text << '\n';
}

// The demo directory exists (made when missing) and takes new files.
bool prepare_demo_dir(const std::filesystem::path& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        why = "not a directory";
        return false;
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// The window front end from the window module, or null with a reason.
std::unique_ptr<sdl::Window> open_window(const sdl::WindowOptions& options, std::string& error) {
    auto* make = modules::find_function<sdl::MakeWindow>(sdl::window_module,
                                                         sdl::window_module_factory, error);
    return std::unique_ptr<sdl::Window>(make ? make(options, error) : nullptr);
}

// The recorder of the run in progress, which the program's pass listener
// tells of each pass.
capture::Recorder* pass_recorder = nullptr;

void pass_starts(bool first_pass) {
    // With music, the melody starts with the title and again at each pass
    // after the first.
    const bool melody_from_start = control::music_on != 1 || !first_pass;
    if (pass_recorder && pass_recorder->pass_starts(pc::current(), melody_from_start))
        throw platform::ProgramExit{0};
}

int run(const app::HostOptions& options) {
    std::filesystem::path demo_dir;
    if (options.dir) {
        demo_dir = *options.dir;
    } else if (auto dir = app::default_demo_dir()) {
        demo_dir = *dir;
    } else {
        error_line("no home directory for the demo's files; name one with --dir");
        return environment_status;
    }
    std::string why;
    if (!prepare_demo_dir(demo_dir, why)) {
        error_line("cannot use the demo directory " + demo_dir.string() + ": " + why);
        return environment_status;
    }
    if (options.data) {
        std::error_code ec;
        const bool directory = std::filesystem::is_directory(*options.data, ec);
        if (ec) {
            error_line("cannot use the data directory " + options.data->string() + ": " +
                       ec.message());
            return environment_status;
        }
        if (!directory) {
            error_line("the data directory " + options.data->string() + " is not a directory");
            return environment_status;
        }
    }

    pc::Config config;
    config.kind = options.kind;
    config.adapter = options.adapter;
    config.demo_dir = demo_dir;
    config.data_dir = options.data;
    if (!options.data) config.builtin = data::builtin_files();
    config.command_tail = app::command_tail(options.tail);
    if (config.command_tail.size() > dos_tail_chars)
        error_line("the words for the program are cut to " + std::to_string(dos_tail_chars) +
                   " characters, as DOS keeps them");
    config.trace_ticks = options.trace_ticks;
    capture::OutputFile trace;  // removed again if it cannot be written whole
    if (options.trace) {
        std::string error;
        if (!trace.open(*options.trace, error)) {
            error_line("cannot write the trace " + error);
            return environment_status;
        }
        config.trace = trace.stream();
    }

    std::unique_ptr<sdl::Window> window;
    if (!options.headless) {
        sdl::WindowOptions window_options;
        window_options.scale = options.scale;
        window_options.fullscreen = options.fullscreen;
        window_options.kiosk = options.kiosk;
        window_options.display = options.display;
        if (options.fit) window_options.fill = *options.fit == app::Fit::fill;
        window_options.state_file = app::default_state_file();
        window_options.aspect = options.aspect;
        window_options.speed = options.speed;
        window_options.volume_percent = options.volume;
        std::string error;
        window = open_window(window_options, error);
        if (!window) {
            error_line("no window: " + error + "; --headless runs without one");
            return environment_status;
        }
    }

    // The host's own lines ("tinsel: ...", such as a store name that could
    // not be saved) are shown in the window too; the program's fatal texts
    // are on its screen already.
    if (window)
        config.report = [shown = window.get()](std::string_view text) {
            std::cerr << text << '\n' << std::flush;
            constexpr std::string_view host = "tinsel: ";
            if (text.starts_with(host)) shown->message(std::string(text.substr(host.size())));
        };
    int status = 0;
    uint64_t end_ticks = 0;
    bool ran_out = false;
    std::vector<std::string> errors;
    for (int restarts = 0;; ++restarts) {
        headless::ScriptedFrontend frontend(options.keys, window.get());
        if (options.music)
            frontend.music_answer = pc::Key{pc::Key::Type::byte, uint8_t(*options.music)};
        capture::Recorder recorder(options.recording);
        pc::Machine machine(config, frontend);
        pc::make_current(&machine);
        recorder.arm(machine);
        pass_recorder = &recorder;
        control::pass_listener = pass_starts;
        try {
            runtime::start(control::demo_main);
        } catch (const platform::ProgramExit& exit) {
            status = exit.code;
        }
        control::pass_listener = nullptr;
        pass_recorder = nullptr;
        recorder.finish(machine, errors);
        if (recorder.video_failed()) status = environment_status;
        end_ticks = machine.now();
        ran_out = frontend.ran_out();
        // A program that ended by itself leaves its last screen up, as the
        // machine would; a shop window starts again after a while.
        const bool again = window && !window->closed() && !machine.break_issued() &&
                           window->hold_end_screen(machine, sdl::kiosk_end_screen_s);
        pc::make_current(nullptr);
        if (!again) break;
        error_line("the program ended with status " + std::to_string(status) +
                   "; starting again (restart " + std::to_string(restarts + 1) + ")");
        window->start_again();
    }
    // The machine traces the program's own exits; this one is the host's.
    if (ran_out && trace.is_open()) {
        char line[16];
        std::snprintf(line, sizeof line, "exit %x", unsigned(headless::no_key_left_status));
        pc::Trace(trace.stream()).line(end_ticks, line);
    }
    std::string trace_error;
    if (trace.is_open() && !trace.close(trace_error)) errors.push_back(trace_error);
    for (const std::string& error : errors) error_line(error);
    // A recording asked for and not made does not pass for success.
    if (!errors.empty() && status == 0) status = environment_status;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail (reported, the file removed) rather
    // than end the run by its signal.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::host_options(args, error);
    if (!options) {
        error_line(error);
        std::cerr << app::usage();
        return app::usage_status;
    }
    if (options->help) {
        std::cout << app::usage();
        return 0;
    }
    if (options->version) {
        std::cout << "tinsel " << TINSEL_VERSION << '\n';
        return 0;
    }
    if (const std::string why = pc::impossible_machine(options->kind, options->adapter);
        !why.empty()) {
        error_line(why);
        return app::usage_status;
    }
    if (options->print_config) {
        std::cout << app::settings_in_force(*options);
        return 0;
    }
    if (options->autostart) {
        const auto file = app::autostart_file();
        if (!file) {
            error_line("no home directory for the autostart entry");
            return environment_status;
        }
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        std::string said;
        const bool done =
            app::set_autostart(*options->autostart, *file,
                               app::autostart_entry(ec ? argv[0] : exe, options->config), said);
        error_line(said);
        return done ? 0 : environment_status;
    }
    try {
        return run(*options);
    } catch (const std::filesystem::filesystem_error& failure) {
        // The host's file system failed where nothing else caught it: the
        // run could not go on, but Tinsel itself did not fail.
        error_line(failure.path1().string() + ": " + failure.code().message());
        return environment_status;
    } catch (const std::exception& fault) {
        error_line(std::string("internal error: ") + fault.what());
        return internal_status;
    }
}
