#include "platform/headless/frontend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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
    headless::ScriptedFrontend frontend;
    pc::Machine machine;
    Session(std::vector<pc::Key> keys, pc::Frontend* inner = nullptr)
        : frontend(std::move(keys), inner), machine(pc::Config{}, frontend) {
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
    run.machine.idle(pc::master_per_frame * 3);
    EXPECT_GE(inner.frames, 3);
    EXPECT_TRUE(run.reports.empty());
}

}  // namespace
