// SPDX-License-Identifier: MIT
// The melody compiler, run as the build runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Runs the melody compiler as a separate process on a score text and keeps its exit status, its
// error output and the source it generated. Each test passes a small score to scorec() and looks
// at the result. For good scores bytes_of() picks the hex bytes out of the generated source, to be
// compared with a hand-made encoding. For bad scores the exit status and the reported line and
// reason count.
struct ScorecRun {
    int status;
    std::string errors;
    std::string source;
};

ScorecRun scorec(const std::string& score) {
    const tinsel_test::TempDir temp("scorec");
    const fs::path& dir = temp.path();
    tinsel_test::write_text(dir / "tune.score", score);
    const std::string command = std::string("'" SCOREC_PATH "' ") + (dir / "tune.score").string() +
                                " " + (dir / "out.cpp").string() + " 2> " +
                                (dir / "errors.txt").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit code has to be extracted. A shell
    // that did not exit normally gives -1, which no test expects.
    ScorecRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ""};
    run.errors = tinsel_test::read_text(dir / "errors.txt");
    // A run that wrote no output file leaves source empty.
    if (fs::exists(dir / "out.cpp")) run.source = tinsel_test::read_text(dir / "out.cpp");
    return run;
}

std::vector<int> bytes_of(const std::string& source) {
    std::vector<int> bytes;
    // Takes two digits after each "0x", so the generated source must hold no other hex numbers.
    // The loop mark is written in decimal and is passed over.
    for (size_t p = source.find("0x"); p != std::string::npos; p = source.find("0x", p + 2)) {
        bytes.push_back(std::stoi(source.substr(p + 2, 2), nullptr, 16));
    }
    return bytes;
}

TEST(Scorec, CompilesEveryKindOfItem) {
    const ScorecRun run = scorec(
        "# a small tune\n"
        "bar 24\n"
        "A4:12 B4 |      # a note, then a short note of the same length\n"
        "loop C5:12 C5~  # the loop's note is written in full; a glide\n"
        "@1 D4:6 @0\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // B4 repeats the length 12 and shrinks to one byte, 0x40 | 42. The note at the loop may not do
    // so: a short note takes the length played last, which is 12 on the first pass but 6 after the
    // jump back from D4.
    const std::vector<int> want = {40,   12, 0x40 | 42, 43,   12,   0x80 | 43, 12,
                                   0xC1, 33, 6,         0xC0, 0xFF, 0xFF};
    EXPECT_EQ(bytes_of(run.source), want);
    // The mark counts bytes: two for A4 with its length and one for the short B4.
    EXPECT_NE(run.source.find("melody_loop_mark = 3;"), std::string::npos);
}

TEST(Scorec, NoteValuesAndForcedLengths) {
    const ScorecRun run = scorec("E4:q E4:e. E4:s E4:t E4:h E4:w E4:h. E4:26 E4:26!\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // A dot adds half: e. is 6 + 3 = 9 and h. is 24 + 12 = 36. The last note repeats length 26 and
    // would become a short note without its "!".
    const std::vector<int> want = {35, 12, 35, 9,  35, 3,  35, 4,  35,   24,
                                   35, 48, 35, 36, 35, 26, 35, 26, 0xFF, 0xFF};
    EXPECT_EQ(bytes_of(run.source), want);
}

TEST(Scorec, ReportsTheLineAndTheReason) {
    struct Case {
        std::string score;
        std::string line_and_reason;
    };
    const std::vector<Case> cases = {
        {"A4:12\nX9\n", ":2: \"X9\" is not a note"},
        {"A4:12 C1\n", ":1: note C1 is outside the note table"},
        {"\nA4:256\n", ":2: length 256 is outside 1 to 255 ticks"},
        {"A4\n", ":1: the first note needs a length"},
        {"A4:z\n", ":1: unknown length \"z\""},
        {"bar 48\nA4:12 B4 C5 |\n", ":2: bar of 36 ticks, not 48"},
        {"A4:12\nB4~\n", ":2: a glide needs an item after it"},
        {"A4:12 loop\n@1 B4\n@0\n", ":2: the loop mark must be followed by a note"},
        {"A4:12 loop B4 loop C5\n", ":1: a second loop mark"},
        {"A4:12 @3\n", ":1: articulation \"@3\": tables are @0, @1 and @2"},
        {"A4:12 loop B4\n@2 C5\n", ":2: table @2 is in force at the end but @0 at the loop mark"},
        {"# nothing\n", ":1: the score has no notes"},
    };
    for (const Case& c : cases) {
        const ScorecRun run = scorec(c.score);
        EXPECT_EQ(run.status, 1) << c.score;
        // Searching for a part of the message leaves the temporary directory in front of the file
        // name out of the comparison.
        EXPECT_NE(run.errors.find("tune.score" + c.line_and_reason), std::string::npos)
            << "got: " << run.errors;
    }
}

}  // namespace
