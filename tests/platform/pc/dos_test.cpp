// SPDX-License-Identifier: MIT
// DOS: keys, console text, Ctrl-Break, the vectors, the exit and what the
// start-up asks for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/pc/machine.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

using tinsel_test::exit_code_of;
using tinsel_test::TestMachine;

// An extended key takes two reads, so the four keys typed here need six: {up} gives 0x00 and then
// 0x48, {f10} gives 0x00 and then 0x44. A caller that gets 0x00 has to read once more to learn
// which key it was.
TEST(Keys, BytesAndExtendedKeysInOrder) {
    TestMachine t;
    t.type("y{enter}{up}{f10}");
    EXPECT_EQ(platform::dos_read_key(), 'y');
    EXPECT_EQ(platform::dos_read_key(), 0x0D);
    EXPECT_EQ(platform::dos_read_key(), 0x00);  // an extended key: zero, then its scan code
    EXPECT_EQ(platform::dos_read_key(), 0x48);
    EXPECT_EQ(platform::dos_read_key(), 0x00);
    EXPECT_EQ(platform::dos_read_key(), 0x44);
}

// Time is read from the machine in master ticks. The upper bound of 0.26 seconds leaves a
// hundredth of a second for whatever the call costs beyond the wait itself.
TEST(Keys, EachWaitLastsAQuarterSecondAndNoKeyLeftEndsWithThree) {
    TestMachine t;
    t.type("n");
    const uint64_t start = t.machine().now();
    EXPECT_EQ(platform::dos_read_key(), 'n');
    EXPECT_GE(t.machine().now() - start, pc::master_ticks(0.25));
    EXPECT_LT(t.machine().now() - start, pc::master_ticks(0.26));
    // The script held one key, so this read has nothing to return. It leaves by a program exit
    // with status 3, which exit_code_of turns into a value.
    EXPECT_EQ(exit_code_of([] { platform::dos_read_key(); }), 3);
    EXPECT_NE(t.reports().find("no key left"), std::string::npos);
}

// A print ends before the first dollar, so "ignored" is dropped, while a handle write goes by its
// length. Reports are kept apart from the console: they hold just the reported line, with a
// newline added.
TEST(Console, PrintStopsAtTheFirstDollarAndHandleWritesGoThereToo) {
    TestMachine t;
    platform::dos_print("\r\nABORT:- $ignored$");
    const std::string text = "more";
    platform::dos_write(1, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    platform::dos_print(" no dollar");  // ends at the text's end
    EXPECT_EQ(t.console(), "\r\nABORT:- more no dollar");
    platform::report("a line");
    EXPECT_EQ(t.reports(), "a line\n");
}

// A vector holds a plain function pointer, which cannot carry captured state, so the count is a
// global. Tests that check it set it to 0 first.
int break_routine_calls = 0;
void returning_break_routine() {
    ++break_routine_calls;
}

// Status and acted are separate because a program routine can act on the break and return, which
// gives -1 and true together.
struct BreakCase {
    const char* what;
    bool checking;
    bool program_routine;  // else the system's: ends the program with 0
    std::function<void()> call;
    int status;  // -1: the call returns
    bool acted;  // the break was acted on at this call
};

// The print acts on a pending break with checking off or on its own routine; open and version need
// checking on. For open with checking off the call returns (-1), the break stays pending and
// nothing is issued.
TEST(CtrlBreak, ActedOnAtConsoleCallsOrAtEveryCallOnceChecking) {
    const auto open_call = [] { platform::dos_open("none", platform::OpenMode::read); };
    const auto version_call = [] { platform::dos_version(); };
    const auto print_call = [] { platform::dos_print("x$"); };
    const BreakCase cases[] = {
        {"console print, checking off", false, false, print_call, 0, true},
        {"open, checking off: stays pending", false, false, open_call, -1, false},
        {"version, checking off", false, false, version_call, -1, false},
        {"open, checking on", true, false, open_call, 0, true},
        {"version, checking on", true, false, version_call, 0, true},
        {"a routine that returns: the call goes on", true, true, version_call, -1, true},
        {"a routine at the print", false, true, print_call, -1, true},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestMachine t;
        break_routine_calls = 0;
        // The vector and the checking flag are set before the break is pressed, so c.call is the
        // first DOS call made with the break pending.
        if (c.program_routine) platform::dos_set_vector(0x23, returning_break_routine);
        platform::dos_set_break_check(c.checking);
        t.machine().press_break();
        EXPECT_EQ(exit_code_of(c.call), c.status);
        // Acting on a break clears the pending flag even when the routine returns, so the same
        // break is not taken again at the next call.
        EXPECT_EQ(t.machine().break_pending(), !c.acted);
        EXPECT_EQ(t.machine().break_issued(), c.acted);  // the front end's word for the end
        EXPECT_EQ(break_routine_calls, c.program_routine && c.acted ? 1 : 0);
    }
}

TEST(CtrlBreak, AtTheKeyReadTheSystemEndsTheProgramAndClosesItsFiles) {
    TestMachine t;
    t.add_default_file("lib.pl", {1, 2, 3});
    const int handle = platform::dos_open("lib.pl", platform::OpenMode::read);
    // Without this stop a failed open would give -1, and the close at the end would return false
    // for the wrong reason.
    ASSERT_GE(handle, 5);
    t.type("{break}");
    EXPECT_EQ(exit_code_of([] { platform::dos_read_key(); }), 0);
    EXPECT_FALSE(platform::dos_close(handle));  // closed by the termination
}

TEST(CtrlBreak, ControlCAtTheKeyReadIsABreakToo) {
    TestMachine t;
    t.type("\x03");
    EXPECT_EQ(exit_code_of([] { platform::dos_read_key(); }), 0);
}

// The read does not return for the break: it runs the routine and takes the next key. The y must
// follow in the script, since a read with no key left ends the program.
TEST(CtrlBreak, AProgramRoutineThatReturnsLetsTheKeyReadGoOn) {
    TestMachine t;
    break_routine_calls = 0;
    platform::dos_set_vector(0x23, returning_break_routine);
    t.type("{break}y");
    EXPECT_EQ(platform::dos_read_key(), 'y');
    EXPECT_EQ(break_routine_calls, 1);
}

// Each vector has its own system routine, so a program can save one, install its own and put the
// saved one back.
TEST(Vectors, SystemRoutinesAtStartAndTheProgramsAfterwards) {
    TestMachine t;
    EXPECT_EQ(platform::dos_get_vector(0x1C), pc::system_routine(0x1C));
    EXPECT_EQ(platform::dos_get_vector(0x23), pc::system_routine(0x23));
    EXPECT_NE(pc::system_routine(0x1C), pc::system_routine(0x23));
    platform::dos_set_vector(0x23, returning_break_routine);
    EXPECT_EQ(platform::dos_get_vector(0x23), returning_break_routine);
    platform::dos_set_vector(0x23, pc::system_routine(0x23));
    // The system's 1Ch returns; its 23h ends the program with status 0.
    pc::system_routine(0x1C)();
    EXPECT_EQ(exit_code_of(pc::system_routine(0x23)), 0);
}

TEST(Dos, ExitVersionMemoryAndTheSegmentPrefix) {
    TestMachine t;
    EXPECT_EQ(platform::dos_version(), 0x1E03);  // 3.30
    // Segments count 16-byte paragraphs: 0xA000 is 640 KB, and 0x1000 below it leaves 64 KB above
    // the data segment.
    EXPECT_EQ(platform::psp_memory_top(), 0xA000);
    EXPECT_LT(platform::psp_data_segment(), 0xA000 - 0x1000);  // room for a full 64 KB
    EXPECT_TRUE(platform::dos_resize_memory(0x1000));
    EXPECT_EQ(platform::psp_command_tail(), "");
    EXPECT_EQ(exit_code_of([] { platform::dos_exit(136); }), 136);
}

}  // namespace
