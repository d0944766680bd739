// SPDX-License-Identifier: MIT
// Helpers shared by the scenes' tests: tiny stored-form libraries written into
// the demo directory, the mode-4 screen read without the graphics package,
// pictures made in the data area, and the scenes' steps recorded as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/modes.h"
#include "graphics/picture.h"
#include "music/delay.h"
#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "runtime/heap.h"
#include "scenes/scenes.h"
#include "scenes/stage.h"
#include "tests/support/files.h"
#include "tests/support/libraries.h"
#include "tests/support/test_machine.h"

namespace scenes_test {

// ---- Pictures and libraries ----

using tinsel_test::library_bytes;
using tinsel_test::patterned;
using tinsel_test::Pic;
using tinsel_test::solid;
using tinsel_test::stored_record;
using tinsel_test::stride_of;
using tinsel_test::write_bytes;

// A picture placed in the heap, as a loader would leave it.
inline graphics::Picture heap_picture(const Pic& pic) {
    const std::vector<uint8_t> record = stored_record(pic);
    const uint16_t addr = runtime::alloc(static_cast<uint16_t>(record.size()));
    for (size_t i = 0; i < record.size(); ++i) runtime::data_area[uint16_t(addr + i)] = record[i];
    return graphics::Picture{addr};
}

// ---- The mode-4 screen, by graphics coordinates (y = 0 is the bottom line) ----

inline size_t screen_offset(uint16_t byte_column, uint16_t y) {
    const unsigned line = 199u - y;
    return (line & 1u) * 0x2000u + (line >> 1) * 80u + byte_column;
}
inline uint8_t& screen_byte(uint16_t byte_column, uint16_t y) {
    return platform::video_memory(0xB800)[screen_offset(byte_column, y)];
}
inline uint8_t pixel(uint16_t x, uint16_t y) {
    return static_cast<uint8_t>(screen_byte(x / 4, y) >> (6 - 2 * (x % 4)) & 3);
}
using Screen = std::vector<uint8_t>;
inline Screen snapshot() {
    const auto vram = platform::video_memory(0xB800);
    return Screen(vram.begin(), vram.begin() + 0x4000);
}
inline uint8_t byte_of(const Screen& screen, uint16_t byte_column, uint16_t y) {
    return screen[screen_offset(byte_column, y)];
}

// Whether the picture's bytes stand on the screen with its bottom-left byte
// at (byte_column, y).
inline ::testing::AssertionResult picture_at(const Pic& pic, uint16_t byte_column, uint16_t y) {
    const uint16_t stride = stride_of(pic.width);
    for (uint16_t r = 0; r < pic.height; ++r) {
        for (uint16_t c = 0; c < stride; ++c) {
            const uint8_t want = pic.data[size_t(r) * stride + c];
            const uint8_t got = screen_byte(uint16_t(byte_column + c), uint16_t(y + r));
            if (got != want) {
                return ::testing::AssertionFailure()
                       << pic.name << " byte " << c << " of row " << r << " is " << int(got)
                       << ", wants " << int(want);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Every byte of the rectangle (byte columns, lines) holds value.
inline ::testing::AssertionResult filled(uint16_t first_column, uint16_t last_column,
                                         uint16_t bottom, uint16_t top, uint8_t value) {
    for (uint16_t y = bottom; y <= top; ++y) {
        for (uint16_t c = first_column; c <= last_column; ++c) {
            if (screen_byte(c, y) != value) {
                return ::testing::AssertionFailure()
                       << "byte column " << c << " at y " << y << " is " << int(screen_byte(c, y));
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- The heap ----

inline bool heap_empty() {
    return runtime::heap.heap_break == runtime::heap_base &&
           runtime::word_at(runtime::free_list_head) == 0;
}

// ---- The scenes' steps, as text: "load chap1", "show chap1 80 32",
// "release chap1", "delay 20000", "long_wait 7", "reveal box 0 0 32",
// "scroll rib1 44", "dissolve 0 31 300x140 15". Pictures that were not
// loaded by name show as "-". ----

struct Recorded {
    std::string text;
    uint64_t time;  // master ticks when the step was told
    scenes::StageStep step;
};

class Script {
  public:
    Script() {
        current() = this;
        scenes::stage_listener = [](const scenes::StageStep& step) { current()->note(step); };
    }
    ~Script() {
        scenes::stage_listener = nullptr;
        current() = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    std::vector<Recorded> steps;
    // Called after each step is recorded, with its text: a place to look at
    // the screen at a moment of the script.
    std::function<void(const std::string&)> on_step;

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Recorded& r : steps) out.push_back(r.text);
        return out;
    }
    // The first step with this text, or -1.
    int find(const std::string& text) const {
        for (size_t i = 0; i < steps.size(); ++i) {
            if (steps[i].text == text) return int(i);
        }
        return -1;
    }

  private:
    static Script*& current() {
        static Script* script = nullptr;
        return script;
    }
    std::string name_of(uint16_t addr) const {
        const auto it = names_.find(addr);
        return it == names_.end() ? "-" : it->second;
    }
    void note(const scenes::StageStep& step) {
        using Kind = scenes::StageStep::Kind;
        const auto num = [](unsigned v) { return std::to_string(v); };
        std::string text;
        switch (step.kind) {
            case Kind::load:
                names_[step.picture] = std::string(step.name);
                text = "load " + std::string(step.name);
                break;
            case Kind::release:
                text = "release " + name_of(step.picture);
                names_.erase(step.picture);
                break;
            case Kind::show:
                text = "show " + name_of(step.picture) + " " + num(step.x) + " " + num(step.y);
                break;
            case Kind::show_pixels:
                text = "pixels " + name_of(step.picture) + " " + num(step.x) + " " + num(step.y);
                break;
            case Kind::reveal:
                text = "reveal " + name_of(step.picture) + " " + num(step.x) + " " + num(step.y) +
                       " " + num(step.count);
                break;
            case Kind::scroll:
                text = "scroll " + name_of(step.picture) + " " + num(step.y);
                break;
            case Kind::dissolve:
                text = "dissolve " + num(step.x) + " " + num(step.y) + " " + num(step.width) + "x" +
                       num(step.height) + " " + num(step.count);
                break;
            case Kind::delay:
                text = "delay " + num(step.count);
                break;
            case Kind::long_wait:
                text = "long_wait " + num(step.count);
                break;
        }
        steps.push_back({text, pc::current().now(), step});
        if (on_step) on_step(text);
    }
    std::map<uint16_t, std::string> names_;
};

// ---- A scene's test: a fresh machine in mode 4, palette 5, the scenes'
// state at its start values, the steps recorded. The parameter is
// fast_machine: the fast machine is the one that has it. ----

class SceneTest : public ::testing::TestWithParam<bool> {
  protected:
    SceneTest() : machine_(GetParam() ? pc::Kind::at : pc::Kind::pc) {
        scenes::reset_scenes_state();
        graphics::set_mode(4);
        graphics::select_palette(5);
        graphics::gs.fast_machine = fast() ? 0xFF : 0;
    }
    bool fast() const { return GetParam(); }
    // fast_value on the fast machine, slow_value otherwise.
    unsigned pick(unsigned fast_value, unsigned slow_value) const {
        return fast() ? fast_value : slow_value;
    }
    std::string delay(unsigned fast_count, unsigned slow_count) const {
        return "delay " + std::to_string(pick(fast_count, slow_count));
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        write_bytes(machine_.dir() / name, bytes);
    }
    void write_library(const std::string& base, const std::vector<Pic>& pics) {
        write(base + ".pl", library_bytes(pics));
    }

    // Each delay the scripts asked for took at least that many passes of
    // the delay loop on the clock before the next step.
    void expect_delays_spent() {
        const uint64_t before = pc::current().now();
        music::delay(10000);
        const uint64_t pass = (pc::current().now() - before) / 10000;
        ASSERT_GT(pass, 0u);
        for (size_t i = 0; i + 1 < script_.steps.size(); ++i) {
            const Recorded& step = script_.steps[i];
            if (step.step.kind != scenes::StageStep::Kind::delay) continue;
            EXPECT_GE(script_.steps[i + 1].time - step.time, step.step.count * pass)
                << "step " << i << ": " << step.text;
        }
    }

    // Waits for the vertical retrace since the port access numbered `from`:
    // each ends with the one read of the status port that finds bit 3 set.
    int retrace_waits(size_t from = 0) {
        int waits = 0;
        const auto& ports = machine_.ports();
        for (size_t i = from; i < ports.size(); ++i) {
            waits += !ports[i].write && ports[i].port == 0x3DA && (ports[i].value & 0x08) != 0;
        }
        return waits;
    }

    tinsel_test::TestMachine machine_;
    Script script_;
};

inline std::string fast_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "fast" : "slow";
}

}  // namespace scenes_test
