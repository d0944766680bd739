// SPDX-License-Identifier: MIT
#include "platform/headless/frontend.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Exercises headless::ScriptedFrontend, which hands out a fixed list of keys and moves the
// machine's clock on as it does so, then either ends the run or passes control to an inner
// frontend once the list is used up. Session joins a frontend to a machine and gathers the lines
// the frontend reports, and the tests call next_key directly with that machine. Tests that put
// text on the screen first make the machine current, since the platform calls for the mode and the
// video memory name no machine, and they undo this at the end.
pc::Key byte_key(char c) {
    return {pc::Key::Type::byte, uint8_t(c)};
}

// A window stand-in: counts frames, gives one key.
struct Inner : pc::Frontend {
    int frames = 0;
    int keys = 0;
    void frame(pc::Machine&) override { ++frames; }
    pc::Key next_key(pc::Machine&) override {
        ++keys;
        return {pc::Key::Type::extended, 0x48};
    }
};

struct Session {
    std::vector<std::string> reports;
    // Declared before machine, whose constructor takes it by reference: members are built in this
    // order and destroyed in reverse, so the frontend outlives the machine that uses it.
    headless::ScriptedFrontend frontend;
    pc::Machine machine;
    Session(std::vector<pc::Key> keys, pc::Frontend* inner = nullptr)
        : frontend(std::move(keys), inner), machine(pc::Config{}, frontend) {
        // The callback holds this, so a Session must stay where it was built; a copy or a move
        // would leave it pointing at the old object.
        frontend.report = [this](std::string_view line) { reports.emplace_back(line); };
    }
};

TEST(ScriptedFrontend, TypesTheScriptInOrderAStepApart) {
    Session run({byte_key('y'), {pc::Key::Type::extended, 0x50}, {pc::Key::Type::ctrl_break, 0}});
    const uint64_t start = run.machine.now();
    const pc::Key first = run.frontend.next_key(run.machine);
    EXPECT_EQ(first.type, pc::Key::Type::byte);
    EXPECT_EQ(first.code, 'y');
    EXPECT_EQ(run.machine.now(), start + headless::key_step_ticks);
    const pc::Key second = run.frontend.next_key(run.machine);
    EXPECT_EQ(second.type, pc::Key::Type::extended);
    EXPECT_EQ(second.code, 0x50);
    EXPECT_EQ(run.frontend.next_key(run.machine).type, pc::Key::Type::ctrl_break);
    // Three keys cost three steps: the Ctrl-Break is paced like the other two.
    EXPECT_EQ(run.machine.now(), start + 3 * headless::key_step_ticks);
    EXPECT_EQ(run.frontend.keys_left(), 0u);
}

TEST(ScriptedFrontend, NoKeyLeftEndsTheRunWithStatus3) {
    Session run({byte_key('n')});
    run.frontend.next_key(run.machine);
    try {
        run.frontend.next_key(run.machine);
        FAIL() << "the run went on without a key";
    } catch (const platform::ProgramExit& exit) {
        EXPECT_EQ(exit.code, headless::no_key_left_status);
    }
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_NE(run.reports[0].find("no key left"), std::string::npos) << run.reports[0];
}

TEST(ScriptedFrontend, TheWindowTakesOverOnceTheScriptIsUsedUp) {
    Inner inner;
    Session run({byte_key('y')}, &inner);
    EXPECT_EQ(run.frontend.next_key(run.machine).code, 'y');
    EXPECT_EQ(inner.keys, 0);
    EXPECT_EQ(run.frontend.next_key(run.machine).code, 0x48);
    EXPECT_EQ(inner.keys, 1);
    // Three frames' worth of ticks must pass through to the window's frame(). The check is a lower
    // bound, as the scripted key has already moved the clock.
    run.machine.idle(pc::master_per_frame * 3);
    EXPECT_GE(inner.frames, 3);
    EXPECT_TRUE(run.reports.empty());
}

// Writes text into the 40-column text screen at a cell, as the BIOS would.
void put_text(size_t cell, std::string_view text) {
    std::span<uint8_t> vram = platform::video_memory(0xB800);
    // A cell is two bytes, the character and then its attribute, so cell 487 is written at byte
    // 974 and the attributes stay as they were.
    for (size_t i = 0; i < text.size(); ++i) vram[(cell + i) * 2] = uint8_t(text[i]);
}

TEST(ScriptedFrontend, TheMusicAnswerIsTypedWhenTheQuestionShowsAndOnlyThen) {
    Session run({byte_key('n')});
    pc::make_current(&run.machine);
    run.frontend.music_answer = byte_key('y');
    // The mode must be set before the text is put there, because setting it clears the screen.
    platform::bios_set_mode(1);
    put_text(40 * 3, "Do you want to use the default name (Y/N)? ");
    EXPECT_EQ(run.frontend.next_key(run.machine).code, 'n');  // not the music question
    put_text(40 * 12 + 7, "Do you want music (Y/N)? ");
    // The script's only key is gone by now, so this one can come only from music_answer.
    EXPECT_EQ(run.frontend.next_key(run.machine).code, 'y');
    // Answered once: asked again, the run has no key left.
    EXPECT_THROW(run.frontend.next_key(run.machine), platform::ProgramExit);
    pc::make_current(nullptr);
}

TEST(ScriptedFrontend, TheQuestionIsReadOnlyFromATextScreen) {
    Session run({});
    pc::make_current(&run.machine);
    platform::bios_set_mode(4);  // the same bytes in a picture are no question
    put_text(0, "Do you want music (Y/N)?");
    EXPECT_FALSE(headless::screen_shows(run.machine.display(), "Do you want music (Y/N)?"));
    platform::bios_set_mode(3);
    // Cell 1976: the question's 24 characters fill cells 1976 to 1999, the last of the 80 by 25
    // screen.
    put_text(80 * 24 + 80 - 24, "Do you want music (Y/N)?");  // up to the last cell
    EXPECT_TRUE(headless::screen_shows(run.machine.display(), "Do you want music (Y/N)?"));
    // One more character would need cell 2000, past the end of the screen, so the search must fail
    // there and not read on.
    EXPECT_FALSE(headless::screen_shows(run.machine.display(), "Do you want music (Y/N)? "));
    pc::make_current(nullptr);
}

}  // namespace
