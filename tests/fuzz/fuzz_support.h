// SPDX-License-Identifier: MIT
// What the fuzz targets share: a quiet machine over given default files, the
// heap's blocks in use, the static data that no reading or drawing may
// touch, and the way a finding ends the run.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "control/program_state.h"
#include "platform/pc/machine.h"
#include "runtime/heap.h"

namespace fuzz_support {

// The program never waits for a key in a fuzzed run; if it does, it ends.
struct NoKeys : pc::Frontend {
    pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
};

// A current machine with an empty demo directory of the target's own, the
// files as its default data, nothing on the console, and the program's state
// at its start. The files' bytes must outlive it.
class QuietMachine {
  public:
    QuietMachine(const char* target, std::vector<pc::DataFile> files)
        : machine_(config(target, std::move(files)), keys_) {
        pc::make_current(&machine_);
        control::reset_program_state();
    }
    ~QuietMachine() { pc::make_current(nullptr); }
    QuietMachine(const QuietMachine&) = delete;
    QuietMachine& operator=(const QuietMachine&) = delete;

  private:
    static pc::Config config(const char* target, std::vector<pc::DataFile> files) {
        static const std::filesystem::path dir = [target] {
            auto path = std::filesystem::temp_directory_path() / (std::string("tinsel_") + target);
            std::filesystem::create_directories(path);
            return path;
        }();
        pc::Config config;
        config.demo_dir = dir;
        config.builtin = std::move(files);
        config.console = [](std::string_view) {};
        config.report = [](std::string_view) {};
        return config;
    }

    NoKeys keys_;
    pc::Machine machine_;
};

[[noreturn]] inline void finding(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", target, what.c_str());
    std::abort();
}

// Blocks in use, walked from the heap's base to its break.
inline int blocks_in_use() {
    int count = 0;
    for (uint32_t block = runtime::heap_base; block + 4 <= runtime::heap.heap_break;) {
        const uint16_t link = runtime::word_at(uint16_t(block));
        const uint16_t size = runtime::word_at(uint16_t(block + 2));
        if (link == block) ++count;
        block += 4u + size;
    }
    return count;
}

// The static data below the heap, without the parts a run may rightly change.
enum Changing : unsigned { nothing = 0, free_list_head = 1, directory_area = 2 };
using StaticData = std::array<uint8_t, runtime::heap_base>;
inline StaticData static_data(unsigned changing) {
    StaticData copy;
    std::memcpy(copy.data(), runtime::data_area.data(), copy.size());
    if (changing & free_list_head) std::memset(copy.data() + runtime::free_list_head, 0, 4);
    if (changing & directory_area)
        std::memset(copy.data() + runtime::directory_area, 0, runtime::directory_area_bytes);
    return copy;
}

}  // namespace fuzz_support
