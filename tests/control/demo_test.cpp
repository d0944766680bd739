// SPDX-License-Identifier: MIT
// The music prompt and the arming that follows it.
#include "control/demo.h"

#include <gtest/gtest.h>

#include <fstream>

#include "control/breaks.h"
#include "music/sequencer.h"
#include "platform/pc/machine.h"
#include "tests/control/control_fixture.h"
#include "tests/support/test_machine.h"

namespace {

using control_test::attribute_at;
using control_test::beeps;
using control_test::exit_code_of;
using control_test::text_at;

// Runs demo_main on a machine whose keys are queued beforehand and judges it by how it stopped: 3
// when it waits for a key and none is left, 255 when the question was answered and the picture
// library is then missing. The screen, the port log and the vectors are read after that. A
// dealer.pic in the machine's directory leads straight to the music prompt; without one the setup
// comes first.
void run_demo() {
    control::demo_main(0, nullptr);
}

class MusicPrompt : public ::testing::Test {
  protected:
    // The machine, though declared below, is built before this body runs, so its directory can be
    // written to here.
    MusicPrompt() { std::ofstream(machine.dir() / "dealer.pic"); }  // even empty, setup is skipped
    tinsel_test::TestMachine machine;
};

TEST_F(MusicPrompt, ShowsTheQuestionAndTheHintWithTheCursorAfterIt) {
    EXPECT_EQ(exit_code_of(run_demo), 3) << "waits for a key";
    EXPECT_EQ(text_at(12, 7, 25, 40), "Do you want music (Y/N)? ");
    EXPECT_EQ(attribute_at(12, 7, 40), 0x1F);
    EXPECT_EQ(text_at(24, 13, 14, 40), "Type a letter.");
    EXPECT_EQ(attribute_at(24, 13, 40), 0x1E);
    EXPECT_EQ(attribute_at(0, 0, 40), 0x14) << "cleared in blue, with the mode's foreground then";
    // The question's 25 characters start at column 7, so the cursor stands at column 7 + 25 = 32
    // of row 12, cell 512.
    EXPECT_EQ(machine.machine().cursor_location(), 12 * 40 + 32);
}

TEST_F(MusicPrompt, ARefusedKeyBeepsAndChangesNothingOnTheScreen) {
    EXPECT_EQ(exit_code_of(run_demo), 3);
    const auto vram = platform::video_memory(0xB800);
    // The screen of a run without keys is copied as the reference before the second machine
    // starts.
    const std::vector<uint8_t> before(vram.begin(), vram.end());

    tinsel_test::TestMachine again;
    std::ofstream(again.dir() / "dealer.pic");
    again.type("x{enter}{esc}");
    EXPECT_EQ(exit_code_of(run_demo), 3);
    const auto after = platform::video_memory(0xB800);
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), before);
    EXPECT_EQ(beeps(again), 3);
    EXPECT_EQ(again.machine().cursor_location(), 12 * 40 + 32);
}

TEST_F(MusicPrompt, AnExtendedKeyBeepsForItsZeroAndIsJudgedByItsScanCode) {
    machine.type("{up}");  // 0, then 0x48 "H": two refused bytes
    EXPECT_EQ(exit_code_of(run_demo), 3);
    EXPECT_EQ(beeps(machine), 2);
}

TEST(MusicAnswer, AnExtendedKeyWhoseScanCodeIsNAnswersNo) {
    tinsel_test::TestMachine machine;
    std::ofstream(machine.dir() / "dealer.pic");
    machine.press({pc::Key::Type::extended, 0x4E});  // the keypad's plus: scan code "N"
    EXPECT_EQ(exit_code_of(run_demo), 255) << "answered, then no library";
    EXPECT_EQ(control::music_on, 0);
    EXPECT_EQ(beeps(machine), 1) << "the zero byte beeps first";
}

TEST(MusicAnswer, YesAndNoInEitherCase) {
    struct Case {
        const char* key;
        uint16_t music_on;
    };
    for (const Case c : {Case{"y", 1}, Case{"Y", 1}, Case{"n", 0}, Case{"N", 0}}) {
        SCOPED_TRACE(c.key);
        // Each key gets a new machine, so the port log and vectors of one case cannot pass for
        // those of the next.
        tinsel_test::TestMachine machine;
        std::ofstream(machine.dir() / "dealer.pic");
        machine.type(c.key);
        // No picture library here: the run ends when it is opened.
        EXPECT_EQ(exit_code_of(run_demo), 255);
        EXPECT_EQ(control::music_on, c.music_on);
        EXPECT_EQ(beeps(machine), 0);
        bool timer_written = false;
        for (const auto& access : machine.ports()) {
            timer_written |= access.write && (access.port == 0x40 || access.port == 0x43);
        }
        EXPECT_EQ(timer_written, c.music_on == 1) << "the timer is touched only with music";
        // The run ended at the missing library, not through the break handler, and with music both
        // vectors are expected to point into the program still.
        EXPECT_EQ(platform::dos_get_vector(0x1C) == music::music_tick, c.music_on == 1);
        EXPECT_EQ(platform::dos_get_vector(0x23) == control::break_handler, c.music_on == 1);
    }
}

TEST(FirstRun, WithoutDealerPicTheSetupRunsBeforeTheMusicPrompt) {
    tinsel_test::TestMachine machine;
    EXPECT_EQ(exit_code_of(run_demo), 3);
    // The setup's screen has 80 columns and the prompt's 40; text_at needs the right width to find
    // the row.
    EXPECT_EQ(text_at(1, 34, 12, 80), "INSTRUCTIONS");
}

}  // namespace
