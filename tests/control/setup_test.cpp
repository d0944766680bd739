// SPDX-License-Identifier: MIT
// The first-run setup: the questions, the editor's keys and the saved name.
#include "control/setup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "control/demo.h"
#include "tests/control/control_fixture.h"
#include "tests/support/libraries.h"
#include "tests/support/test_machine.h"

namespace {

using control_test::beeps;
using control_test::exit_code_of;
using control_test::text_at;

// Feeds queued keys to first_run_setup and compares what it leaves behind: the typed lines in
// store_lines, the text screen, the beeps and the saved dealer.pic. exit_code_of gives -1 when the
// setup returned and 3 when it still waits for a key after the last one. The keys therefore have
// to cover the whole dialogue, from the default question through the editor, if it is entered, to
// the confirmation. Each machine is given a chappic.pl with "msg2", which ends up in the saved
// picture.
std::string line(int i) {
    std::string text;
    // Stops at the first zero or at the end of the array, so text after an empty cell is not seen.
    for (uint8_t c : control::store_lines[size_t(i)]) {
        if (c == 0) break;
        text += char(c);
    }
    return text;
}

class Setup : public ::testing::Test {
  protected:
    Setup() {
        // "msg2": 144 x 20 pixels of colour 2 (0xAA bytes), drawn at y 129 to 148.
        machine.add_default_file(
            "chappic.pl", tinsel_test::library_bytes({tinsel_test::solid("msg2", 144, 20, 0xAA)}));
    }
    std::vector<uint8_t> saved() { return tinsel_test::read_bytes(machine.dir() / "dealer.pic"); }
    tinsel_test::TestMachine machine;
};

TEST_F(Setup, TheDefaultTakenAndConfirmedIsSavedAsTheRecord) {
    // The first y takes the default name, the second confirms it.
    machine.type("yy");
    EXPECT_EQ(exit_code_of(control::first_run_setup), -1);
    const std::vector<uint8_t> file = saved();
    ASSERT_EQ(file.size(), 3035u);
    // Little-endian words: 0x0BDB is 3035, the size of the whole record, then width 144, height 84
    // and two zero offsets; the last byte is 2 bits per pixel. The size is 11 header bytes plus 84
    // rows of 144 / 4 = 36 bytes.
    const std::vector<uint8_t> header = {0xDB, 0x0B, 0x90, 0x00, 0x54, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 11), header);
    EXPECT_EQ(line(0), "your dealer");
    EXPECT_EQ(line(1), "");

    auto row = [&](int y) {
        return std::vector<uint8_t>(file.begin() + 11 + (y - 80) * 36,
                                    file.begin() + 11 + (y - 79) * 36);
    };
    // The first line, black on white, lies at y 112 to 119: 11 characters from x 72.
    bool black = false;
    for (int y = 112; y <= 119; ++y) {
        const auto r = row(y);
        // 11 characters of 8 pixels take 88 pixels, or 22 bytes at four pixels a byte. Some byte
        // there must differ from white (0xFF), and the other 14 bytes of each row must not.
        for (int i = 0; i < 22; ++i) black |= (r[size_t(i)] != 0xFF);
        for (int i = 22; i < 36; ++i) EXPECT_EQ(r[size_t(i)], 0xFF) << "y " << y;
    }
    EXPECT_TRUE(black);
    // 128 and 149 are the lines just above and below "msg2", 80 and 163 the edges of the picture.
    for (int y : {80, 87, 96, 103, 128, 149, 163}) {
        EXPECT_EQ(row(y), std::vector<uint8_t>(36, 0xFF)) << "white at y " << y;
    }
    for (int y : {129, 148}) EXPECT_EQ(row(y), std::vector<uint8_t>(36, 0xAA)) << "msg2 at y " << y;
    EXPECT_FALSE(std::filesystem::exists(machine.dir() / "dealer.$$$"));
}

TEST_F(Setup, NotSureAfterTheDefaultAsksTheQuestionAgainWithEmptyLines) {
    machine.type("Yn");
    EXPECT_EQ(exit_code_of(control::first_run_setup), 3) << "waits at the question again";
    // The default name had been taken by then, so the refusal must have emptied the first line
    // again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(line(i), "");
    EXPECT_EQ(text_at(9, 10, 43, 80), "Do you want to use the default name (Y/N)? ");
    EXPECT_EQ(text_at(11, 10, 20, 80), std::string(20, ' ')) << "the confirmation is cleared";
    EXPECT_EQ(text_at(1, 34, 12, 80), "INSTRUCTIONS");
    EXPECT_FALSE(std::filesystem::exists(machine.dir() / "dealer.pic"));
}

TEST_F(Setup, NotSureAfterTypingStartsTheEditorAgainEmpty) {
    machine.type("nAB{enter}n");
    EXPECT_EQ(exit_code_of(control::first_run_setup), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(line(i), "");
    // An empty cell shows as an underscore, 18 to a line: the refusal leads back to the editor,
    // not to the default question.
    for (int row = 6; row <= 8; ++row) EXPECT_EQ(text_at(row, 10, 18, 80), std::string(18, '_'));
    EXPECT_EQ(text_at(3, 10, 20, 80), "Type the name of you");
}

TEST_F(Setup, TheEditorFollowsItsKeyTable) {
    struct Case {
        const char* name;
        const char* keys;  // after "n", before "{enter}y"
        const char* lines[3];
        int beeps;
    };
    const Case cases[] = {
        {"18 characters move on to the next line",
         "ABCDEFGHIJKLMNOPQRS",
         {"ABCDEFGHIJKLMNOPQR", "S", ""},
         0},
        {"the 18th character of line 2 stays past the field",
         "{down}{down}abcdefghijklmnopqrXY{right}{up}Z",
         {"", "", "abcdefghijklmnopqr"},
         4},
        {"backspace at the start of a line erases the last cell above",
         "ABCDEFGHIJKLMNOPQR{bs}Z",
         {"ABCDEFGHIJKLMNOPQZ", "", ""},
         0},
        {"enter at the first position beeps even after typing",
         "AB{left}{left}{enter}{right}",
         {"AB", "", ""},
         1},
        {"a line ends at its first empty cell",
         "{right}{right}X{down}{left}{left}{left}ABC{left}{left}{bs}",
         {"", "", ""},
         0},
        {"cursor keys move without changing the text",
         "AB{left}{left}{up}{down}{down}{down}{up}{up}{right}",
         {"AB", "", ""},
         2},
        {"refused keys beep", "{{|}~{del}{f1}{esc}\tA", {"A", "", ""}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tinsel_test::TestMachine m;
        m.add_default_file("chappic.pl",
                           tinsel_test::library_bytes({tinsel_test::solid("msg2", 144, 20, 0xAA)}));
        // The n declines the default name, and the added enter and y finish the run. A case must
        // leave the cursor where enter is accepted, which is why the one that tests the refused
        // enter ends with {right}.
        m.type(std::string("n") + c.keys + "{enter}y");
        EXPECT_EQ(exit_code_of(control::first_run_setup), -1);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(line(i), c.lines[i]) << "line " << i;
        // The count covers the whole run, so the added keys must not beep either.
        EXPECT_EQ(beeps(m), c.beeps);
        EXPECT_EQ(tinsel_test::read_bytes(m.dir() / "dealer.pic").size(), 3035u);
    }
}

TEST_F(Setup, AConfirmationKeyThatIsNeitherYNorNAsksAgainWithoutABeep) {
    // The first y takes the default; x and q are passed over in silence until the last y confirms.
    machine.type("yxqy");
    EXPECT_EQ(exit_code_of(control::first_run_setup), -1);
    EXPECT_EQ(beeps(machine), 0);
    EXPECT_EQ(saved().size(), 3035u);
}

TEST_F(Setup, ADefaultQuestionKeyThatIsNeitherYNorNBeeps) {
    machine.type("x{enter}y");
    // x and enter are refused with a beep each, then y takes the default and the keys run out at
    // the confirmation.
    EXPECT_EQ(exit_code_of(control::first_run_setup), 3);
    EXPECT_EQ(beeps(machine), 2);
}

TEST(SetupSave, AFailedSaveIsReportedAndLeavesNoFile) {
    tinsel_test::TestMachine machine;
    machine.add_default_file(
        "chappic.pl", tinsel_test::library_bytes({tinsel_test::solid("msg2", 144, 20, 0xAA)}));
    // The temporary name is taken by a directory that cannot be removed.
    std::filesystem::create_directories(machine.dir() / "dealer.$$$" / "keep");
    machine.type("yy");
    EXPECT_EQ(exit_code_of(control::first_run_setup), -1) << "the setup goes on";
    EXPECT_FALSE(std::filesystem::exists(machine.dir() / "dealer.pic"));
    EXPECT_NE(machine.reports().find("could not be saved"), std::string::npos) << machine.reports();
}

TEST(SetupSave, AStrayTemporaryIsReplacedOrNamed) {
    namespace fs = std::filesystem;
    // This file lies outside the machine's directory and is the target of one link below; its text
    // shows whether the save wrote through that link.
    tinsel_test::TempDir elsewhere("elsewhere");
    tinsel_test::write_text(elsewhere / "kept", "kept");
    struct Case {
        const char* what;
        void (*make)(const fs::path& at, const fs::path& outside);
        bool saved;
        const char* said;  // on standard error, after the temporary's path
    };
    const Case cases[] = {
        {"a dangling link",
         [](const fs::path& at, const fs::path&) { fs::create_symlink("gone", at); }, true,
         ", a symbolic link"},
        {"a link to a file elsewhere",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside, at); }, true,
         ", a symbolic link"},
        {"a named pipe", [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0644); },
         true, ", a named pipe"},
        {"an empty directory",
         [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false,
         ": a directory of that name is in the way"},
        {"a directory with a file",
         [](const fs::path& at, const fs::path&) { fs::create_directories(at / "keep"); }, false,
         ": a directory of that name is in the way"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tinsel_test::TestMachine machine;
        machine.add_default_file(
            "chappic.pl", tinsel_test::library_bytes({tinsel_test::solid("msg2", 144, 20, 0xAA)}));
        // The obstacle must be in place before the setup runs, as the save meets it under the
        // temporary's name.
        c.make(machine.dir() / "dealer.$$$", elsewhere / "kept");
        machine.type("yy");
        EXPECT_EQ(exit_code_of(control::first_run_setup), -1);
        const std::string said = (machine.dir() / "dealer.$$$").string() + c.said;
        EXPECT_NE(machine.reports().find(said), std::string::npos) << machine.reports();
        // The report names the obstacle in every case, but the failure message may appear only
        // where nothing was saved: both sides of the comparison must be true, or both false.
        EXPECT_EQ(machine.reports().find("could not be saved") == std::string::npos, c.saved)
            << machine.reports();
        EXPECT_EQ(fs::exists(machine.dir() / "dealer.pic"), c.saved);
        if (c.saved) {
            EXPECT_EQ(tinsel_test::read_bytes(machine.dir() / "dealer.pic").size(), 3035u);
        }
        EXPECT_EQ(tinsel_test::read_text(elsewhere / "kept"), "kept");
    }
}

}  // namespace
