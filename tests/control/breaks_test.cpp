// SPDX-License-Identifier: MIT
// Ctrl-Break with the music playing: the order in which the machine is given back.
#include "control/breaks.h"

#include <gtest/gtest.h>

#include "music/delay.h"
#include "music/sequencer.h"
#include "runtime/runtime.h"
#include "runtime/startup.h"
#include "tests/control/control_fixture.h"
#include "tests/support/test_machine.h"

namespace {

using control_test::exit_code_of;

// Checks how a pending Ctrl-Break ends the program and what has been put back by then. Each test
// builds a fresh machine, leaves a break pending with press_break and runs a piece of the program
// through exit_code_of, which gives 0 here when the break ended the run and -1 when the piece
// simply returned. Where vectors are compared, the system's own are read before anything is
// installed.
TEST(CtrlBreak, WithMusicOnTheHandlerRestoresEverythingInOrderAndExitsWithZero) {
    tinsel_test::TestMachine machine;
    const platform::Vector system_break = platform::dos_get_vector(0x23);
    const platform::Vector system_tick = platform::dos_get_vector(0x1C);
    control::enable_break_check();
    control::install_break_handler();
    music::music_install();
    music::music_start();
    const int library = runtime::open_file("lib.pl", true);
    // DOS hands a program handles 0 to 4 already open, so its first file gets 5 or more. Without
    // an open file the count of 0 below would prove nothing.
    ASSERT_GE(library, 5);
    machine.machine().idle(pc::master_ticks(1.0));  // the melody plays for a second
    // Starting the music writes to the timer too; emptying the log leaves just the shutdown for
    // the search below.
    machine.ports().clear();

    machine.machine().press_break();
    EXPECT_EQ(exit_code_of([] { platform::dos_version(); }), 0);
    EXPECT_EQ(platform::dos_get_vector(0x23), system_break);
    EXPECT_EQ(platform::dos_get_vector(0x1C), system_tick);
    EXPECT_EQ(music::ms.playing, 0);
    EXPECT_EQ(runtime::open_file_count(), 0) << "the library file is closed";

    // The speaker goes off before the timer is put back to its standard rate.
    const auto& ports = machine.ports();
    // The size of the log stands for "not found". The first silencing write is kept, but the last
    // timer mode write.
    size_t speaker_off = ports.size(), timer_mode = ports.size();
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].write && ports[i].port == 0x61 && (ports[i].value & 3) == 0 &&
            speaker_off == ports.size())
            speaker_off = i;
        if (ports[i].write && ports[i].port == 0x43 && ports[i].value == 0x36) timer_mode = i;
    }
    ASSERT_LT(speaker_off, ports.size());
    ASSERT_LT(timer_mode + 2, ports.size());
    EXPECT_LT(speaker_off, timer_mode);
    // The divisor must follow at once, low byte then high byte. A count of 0 means 65536: 1193182
    // / 65536 is about 18.2 ticks a second.
    EXPECT_EQ(ports[timer_mode + 1].port, 0x40);
    EXPECT_EQ(ports[timer_mode + 1].value, 0);
    EXPECT_EQ(ports[timer_mode + 2].value, 0);
}

// A break pending when music_install asks for the tick vector runs the
// handler at that 35h call, before anything was saved: the tick vector stays
// the system's, not a null one.
TEST(CtrlBreak, TakenAtTheTickVectorsOwnReadPutsBackNothingUnsaved) {
    tinsel_test::TestMachine machine;
    const platform::Vector system_break = platform::dos_get_vector(0x23);
    const platform::Vector system_tick = platform::dos_get_vector(0x1C);
    control::enable_break_check();
    control::install_break_handler();
    machine.machine().press_break();
    // A result of 0 shows that the run ended inside music_install; a normal return would give -1.
    EXPECT_EQ(exit_code_of([] { music::music_install(); }), 0);
    EXPECT_EQ(platform::dos_get_vector(0x1C), system_tick);
    EXPECT_EQ(platform::dos_get_vector(0x23), system_break);
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST(CtrlBreak, IsOnlySeenAtConsoleCallsUntilCheckingIsOn) {
    tinsel_test::TestMachine machine;
    machine.machine().press_break();
    EXPECT_EQ(exit_code_of([] { platform::dos_version(); }), -1);
    // The press outlives the version call, so the second call below takes it without another
    // press_break.
    EXPECT_TRUE(machine.machine().break_pending());
    control::enable_break_check();
    EXPECT_EQ(exit_code_of([] { platform::dos_version(); }), 0) << "the system's own handler";
}

TEST(CtrlBreak, PressedDuringALongWaitActsAtTheNextDosCall) {
    tinsel_test::TestMachine machine;
    control::enable_break_check();
    control::install_break_handler();
    music::music_install();
    music::music_start();
    machine.machine().press_break();
    const uint64_t before = machine.machine().now();
    EXPECT_EQ(exit_code_of([] { music::long_wait(3); }), -1) << "the wait makes no DOS call";
    EXPECT_GT(machine.machine().now() - before, pc::master_ticks(1.0));
    EXPECT_TRUE(machine.machine().break_pending());
    EXPECT_EQ(music::ms.playing, 0xFF) << "the melody plays on meanwhile";
    EXPECT_EQ(exit_code_of([] { platform::dos_version(); }), 0);
    EXPECT_EQ(music::ms.playing, 0);
}

}  // namespace
