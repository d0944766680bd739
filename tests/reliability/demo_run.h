// SPDX-License-Identifier: MIT
// Whole runs of the program on the emulated PC with the default data, for the
// reliability tests: files put into or left out of the demo directory, keys,
// and a look at the end of every pass of the cycle.
//
// The end of a pass is seen through the scenes' own stage listener, which
// tells each step after it is done: the path scene closes the pass by
// dissolving the screen from (0, 23), scrolling "chap0" in and releasing it.
// Right after that release the pass has nothing left to do before the next
// heap_reset: every block it took must be back (the break at the heap's
// base), only the library may be open, and the screen is the one it ends on.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/demo.h"
#include "control/program_state.h"
#include "data/default_data.h"
#include "formats/libfile.h"
#include "platform/headless/frontend.h"
#include "platform/pc/keys.h"
#include "platform/pc/machine.h"
#include "platform/pc/machine_impl.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/startup.h"
#include "scenes/stage.h"
#include "tests/support/files.h"

namespace reliability {

using tinsel_test::Bytes;

using tinsel_test::maybe_read_bytes;
using tinsel_test::write_bytes;

// A default file's bytes by its name ("bpic.pl").
inline Bytes default_file(std::string_view name) {
    for (const pc::DataFile& file : data::builtin_files())
        if (file.name == name) return Bytes(file.bytes.begin(), file.bytes.end());
    throw std::runtime_error("no default file " + std::string(name));
}

// "dealer.pic" as the setup saves it: 144 x 84 pixels at 2 bits, 3,035 bytes.
inline Bytes store_name_file() {
    formats::PictureData name;
    name.width = 144;
    name.height = 84;
    name.data.resize(36 * 84);
    for (size_t i = 0; i < name.data.size(); ++i) name.data[i] = uint8_t(i * 7 / 5);
    return formats::picture_file(name);
}

// Handles the emulated DOS has open (the program's and any other).
inline int open_dos_files() {
    return pc::current().impl().files.open_count();
}

// The host process's resident memory in bytes.
inline uint64_t resident_bytes() {
    unsigned long size = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu %lu", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

struct PassEnd {
    int pass;  // 1 for the first pass of the cycle
};

struct RunResult {
    int status = -1;
    int passes = 0;       // passes of the cycle that ended
    bool broken = false;  // Ctrl-Break was pressed after break_after_passes
    std::string reports;  // platform::report lines, each ended by '\n'
    std::string console;
    uint64_t end_ticks = 0;
    std::string text_screen;  // the 80-column text screen at the end, rows ended by '\n'
    // The static data below the heap changed, other than the free list's head
    // and the library's directory area.
    bool static_data_changed = false;
};

// The static part of the data area that nothing but the heap and the
// library loader writes: compared before and after a run.
inline std::vector<uint8_t> static_data() {
    std::vector<uint8_t> copy(runtime::data_area.begin(),
                              runtime::data_area.begin() + runtime::heap_base);
    std::fill_n(copy.begin() + runtime::free_list_head, 4, 0);
    std::fill_n(copy.begin() + runtime::directory_area, runtime::directory_area_bytes, 0);
    return copy;
}

// The 80-column text screen of video memory, trailing blanks of each row removed.
inline std::string text_screen() {
    const auto vram = platform::video_memory(0xB800);
    std::string text;
    for (int row = 0; row < 25; ++row) {
        std::string line;
        for (int column = 0; column < 80; ++column)
            line += char(vram[size_t(row * 80 + column) * 2]);
        const size_t end = line.find_last_not_of(std::string(" \0", 2));
        text += line.substr(0, end == std::string::npos ? 0 : end + 1) + '\n';
    }
    return text;
}

class DemoRun {
  public:
    DemoRun() : temp_(std::in_place, "reliability"), dir_(temp_->path()) {}
    // A run in a directory that outlives it.
    explicit DemoRun(std::filesystem::path dir) : dir_(std::move(dir)) {}
    DemoRun(const DemoRun&) = delete;
    DemoRun& operator=(const DemoRun&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    void put(const std::string& name, const Bytes& bytes) { write_bytes(dir_ / name, bytes); }
    // The default data without this file.
    void leave_out(const std::string& name) { left_out_.push_back(name); }

    std::string keys = "y";
    // Ctrl-Break is pressed at the end of this many passes (0: never).
    int break_after_passes = 1;
    // Sees the end of each pass.
    std::function<void(const PassEnd&)> on_pass_end;
    // One line per event of the machine, when set.
    FILE* trace = nullptr;
    // Called with the machine before the program starts (for Machine::at events).
    std::function<void(pc::Machine&)> before_start;
    // Sees every step of the file layer in the demo directory.
    std::function<void(pc::FileStep, std::string_view)> file_hook;

    RunResult run() {
        RunResult result;
        std::vector<pc::Key> parsed;
        std::string error;
        if (!pc::parse_keys(keys, parsed, error)) throw std::runtime_error(error);
        // The headless front end of the product, as `tinsel --headless` runs it.
        headless::ScriptedFrontend frontend(parsed);
        frontend.report = [&](std::string_view text) {
            result.reports.append(text);
            result.reports += '\n';
        };

        pc::Config config;
        config.demo_dir = dir_;
        config.trace = trace;
        config.file_hook = file_hook;
        for (const pc::DataFile& file : data::builtin_files()) {
            bool keep = true;
            for (const std::string& name : left_out_) keep = keep && name != file.name;
            if (keep) config.builtin.push_back(file);
        }
        config.console = [&](std::string_view text) { result.console.append(text); };
        config.report = [&](std::string_view text) {
            result.reports.append(text);
            result.reports += '\n';
        };
        pc::Machine machine(std::move(config), frontend);
        pc::make_current(&machine);
        control::reset_program_state();
        Watch watch{*this, machine, result};
        watching = &watch;
        scenes::stage_listener = &Watch::step;
        if (before_start) before_start(machine);
        const std::vector<uint8_t> static_before = static_data();
        try {
            runtime::start(control::demo_main);
        } catch (const platform::ProgramExit& exit) {
            result.status = exit.code;
        }
        result.static_data_changed = static_data() != static_before;
        result.text_screen = text_screen();
        scenes::stage_listener = nullptr;
        watching = nullptr;
        result.end_ticks = machine.now();
        pc::make_current(nullptr);
        return result;
    }

  private:
    // Follows the scenes' steps to the end of each pass.
    struct Watch {
        DemoRun& run;
        pc::Machine& machine;
        RunResult& result;
        bool closing = false;   // the closing dissolve of the path scene is done
        uint16_t scrolled = 0;  // the picture it scrolled in then
        static void step(const scenes::StageStep& step);
    };
    static inline Watch* watching = nullptr;

    std::optional<tinsel_test::TempDir> temp_;
    std::filesystem::path dir_;
    std::vector<std::string> left_out_;
};

inline void DemoRun::Watch::step(const scenes::StageStep& step) {
    Watch& w = *watching;
    using Kind = scenes::StageStep::Kind;
    if (step.kind == Kind::dissolve) {
        w.closing = step.x == 0 && step.y == 23 && step.width == 320 && step.height == 177;
        w.scrolled = 0;
    } else if (step.kind == Kind::scroll && w.closing) {
        w.scrolled = step.picture;
    } else if (step.kind == Kind::release && w.closing && w.scrolled != 0 &&
               step.picture == w.scrolled) {
        w.closing = false;
        ++w.result.passes;
        if (w.run.on_pass_end) w.run.on_pass_end({w.result.passes});
        if (w.run.break_after_passes > 0 && w.result.passes == w.run.break_after_passes) {
            w.result.broken = true;
            w.machine.press_break();
        }
    }
}

}  // namespace reliability
