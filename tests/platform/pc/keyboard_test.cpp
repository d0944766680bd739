// The keyboard's type-ahead as a front end fills it with Machine::push_key:
// DOS reads the keys in order, fifteen wait at most, and Ctrl-Break drops
// them, pending while the program is busy or ending its wait for a key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/platform.h"

namespace {

// A front end that only pushes keys: the machine waits for them itself.
struct Pushing : pc::Frontend {};

int breaks_seen = 0;
void returning_break_routine() {
    ++breaks_seen;
}

struct Typing {
    Pushing front;
    std::unique_ptr<pc::Machine> machine;
    Typing() {
        pc::Config config;
        config.console = [](std::string_view) {};
        machine = std::make_unique<pc::Machine>(config, front);
        pc::make_current(machine.get());
        breaks_seen = 0;
        platform::dos_set_vector(0x23, returning_break_routine);
    }
    ~Typing() { pc::make_current(nullptr); }
    // The key pushed once the clock reaches the second.
    void push_at(double second, pc::Key key) {
        machine->at(pc::master_ticks(second), [this, key] { machine->push_key(key); });
    }
    std::string read(int count) {
        std::string bytes;
        for (int i = 0; i < count; ++i) bytes += char(platform::dos_read_key());
        return bytes;
    }
};

pc::Key byte(char c) {
    return {pc::Key::Type::byte, uint8_t(c)};
}
constexpr pc::Key ctrl_break = {pc::Key::Type::ctrl_break, 0};

TEST(Keyboard, TypedAheadKeysComeInOrderAndASixteenthIsRefused) {
    Typing run;
    for (const char c : std::string("abcdefghijklmnop")) run.machine->push_key(byte(c));
    EXPECT_EQ(run.read(15), "abcdefghijklmno");
    EXPECT_LT(run.machine->now(), pc::master_ticks(0.01));  // no wait: they were there
    run.push_at(1.0, byte('z'));
    EXPECT_EQ(run.read(1), "z");  // not the refused 'p'
    EXPECT_GE(run.machine->now(), pc::master_ticks(1.0));
}

TEST(Keyboard, ExtendedKeysGiveZeroThenTheirScanCode) {
    Typing run;
    run.machine->push_key({pc::Key::Type::extended, 0x48});
    run.push_at(0.5, byte('y'));
    EXPECT_EQ(run.read(3), std::string("\0\x48y", 3));
}

TEST(Keyboard, CtrlBreakDropsTheTypeAheadAndIsPendingOrEndsTheWait) {
    struct Case {
        const char* what;
        std::vector<pc::Key> before;  // pushed while the program is busy
        bool pending;                 // a break pending before the read
        std::vector<double> breaks;   // Ctrl-Break pushed during the wait, at these seconds
        int routine_calls;            // of the program's 23h routine during the read
        const char* read;             // the key read ('q' comes at 3 s)
    };
    const Case cases[] = {
        {"busy: pending, the keys before it gone", {byte('a'), ctrl_break}, true, {}, 1, "q"},
        {"keys after a break while busy stay", {ctrl_break, byte('b')}, true, {}, 1, "b"},
        {"waiting: the wait ends as the break", {}, false, {1.0}, 1, "q"},
        {"two while waiting", {}, false, {1.0, 2.0}, 2, "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Typing run;
        for (const pc::Key& key : c.before) run.machine->push_key(key);
        EXPECT_EQ(run.machine->break_pending(), c.pending);
        for (const double s : c.breaks) run.push_at(s, ctrl_break);
        run.push_at(3.0, byte('q'));
        EXPECT_EQ(run.read(1), c.read);
        EXPECT_EQ(breaks_seen, c.routine_calls);
        EXPECT_FALSE(run.machine->break_pending());
    }
}

}  // namespace
