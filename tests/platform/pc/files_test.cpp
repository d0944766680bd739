// SPDX-License-Identifier: MIT
// DOS files: the name rules, where a name is found, handles, reads, writes
// and seeks, and that nothing is written outside the demo directory.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/timing.h"
#include "platform/platform.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using platform::OpenMode;
using platform::SeekFrom;
using tinsel_test::TestMachine;

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the next line can look at it. Binary mode keeps the bytes as given.
void write_host_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing with "" would not tell a
// missing file from an empty one.
std::string read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The whole file of that name as the program reads it, or "(none)".
std::string read_all(std::string_view name) {
    const int h = platform::dos_open(name, OpenMode::read);
    if (h < 0) return "(none)";
    // One read of at most 256 bytes is made, so a longer file would come back cut; the texts in
    // these tests are far shorter.
    std::vector<uint8_t> buffer(256);
    const int n = platform::dos_read(h, buffer);
    platform::dos_close(h);
    // A failed read gives -1, which is raised to 0 so that the range stays valid. The result is
    // then an empty string, distinct from "(none)" for a failed open.
    return std::string(buffer.begin(), buffer.begin() + std::max(n, 0));
}

// Returns what dos_write returns: the number of bytes written, or -1 when the handle does not
// allow writing.
int write_text(int handle, const std::string& text) {
    return platform::dos_write(handle,
                               {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Each name is tried with open, create, find, delete and rename, since refusing it in one call
// proves nothing about the others. The list covers empty and dot names, both slashes, drive
// letters, wildcards and a control character.
TEST(FileNames, RefusedNamesReachNothing) {
    TestMachine t;
    fs::create_directory(t.dir() / "sub");
    write_host_file(t.dir() / "sub" / "x", "inside");
    write_host_file(t.dir() / "keep", "kept");
    // This file lies beside the demo directory, exactly where "../tinsel-outside.pic" would lead
    // if the path were followed.
    write_host_file(t.dir().parent_path() / "tinsel-outside.pic", "outside");
    // Default data is registered under ".." itself, so the open below fails because of the name
    // and not because nothing is there.
    t.add_default_file("..", bytes("data"));
    for (const char* name :
         {"", ".", "..", "sub/x", "sub\\x", "../tinsel-outside.pic", "..\\tinsel-outside.pic",
          "c:dealer.pic", "C:", "/etc/passwd", "*.pic", "deal?r.pic", "a\tb"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::dos_open(name, OpenMode::read), -1);
        EXPECT_EQ(platform::dos_create(name), -1);
        // The 0x10 asks for directories as well, so "." and ".." cannot be missed merely for being
        // directories.
        EXPECT_FALSE(platform::dos_find_first(name, 0x10));
        EXPECT_FALSE(platform::dos_delete(name));
        EXPECT_FALSE(platform::dos_rename("keep", name));
    }
    EXPECT_EQ(read_host_file(t.dir().parent_path() / "tinsel-outside.pic"), "outside");
    // The file is outside t.dir(), so the test removes it itself, after the check that its text is
    // unchanged.
    fs::remove(t.dir().parent_path() / "tinsel-outside.pic");
    // A refused create that still made a file, or a rename that moved "keep", would show in this
    // count or in the read below.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.dir()), {}), 2);  // "sub" and "keep"
    EXPECT_EQ(read_all("keep"), "kept");
}

TEST(FileNames, MatchedIgnoringCase) {
    TestMachine t;
    write_host_file(t.dir() / "DEALER.PIC", "upper");
    EXPECT_EQ(read_all("dealer.pic"), "upper");
    EXPECT_TRUE(platform::dos_find_first("Dealer.Pic", 0));
    // Create replaces the file of that name, whatever its case, in place.
    const int h = platform::dos_create("dealer.pic");
    ASSERT_GE(h, 5);
    EXPECT_EQ(write_text(h, "new"), 3);
    platform::dos_close(h);
    EXPECT_EQ(read_host_file(t.dir() / "DEALER.PIC"), "new");
    // One entry shows that the create reused DEALER.PIC. On a host that tells case apart, a create
    // under the typed spelling would have left two files.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.dir()), {}), 1);
}

TEST(FileNames, ReadingFallsBackFromTheDemoDirectoryToTheDefaultData) {
    TestMachine t;
    write_host_file(t.dir() / "a.pl", "from dir");
    t.add_default_file("a.pl", bytes("builtin a"));
    t.add_default_file("b.pl", bytes("builtin b"));
    EXPECT_EQ(read_all("a.pl"), "from dir");
    EXPECT_EQ(read_all("B.PL"), "builtin b");
    EXPECT_EQ(read_all("c.pl"), "(none)");
    EXPECT_TRUE(platform::dos_find_first("b.pl", 0));
    EXPECT_FALSE(platform::dos_find_first("c.pl", 0));
}

// The search order is demo directory, data directory, built-in data. Each name is present from a
// different level downwards, so a.pl, b.pl and c.pl each prove one step; the test builds its own
// machine to set all three places.
TEST(FileNames, DataDirectoryComesBeforeTheBuiltInData) {
    struct NoKeys : pc::Frontend {
        // No keys are expected here. A key read would end the program with status 3 rather than
        // wait.
        pc::Key next_key(pc::Machine&) override { throw platform::ProgramExit{3}; }
    } front;
    TestMachine t;  // for its temporary directory
    fs::create_directory(t.dir() / "demo");
    fs::create_directory(t.dir() / "data");
    write_host_file(t.dir() / "demo" / "a.pl", "demo a");
    write_host_file(t.dir() / "data" / "a.pl", "data a");
    write_host_file(t.dir() / "data" / "B.pl", "data b");
    const std::vector<uint8_t> builtin_b = bytes("builtin b"), builtin_c = bytes("builtin c");
    pc::Config config;
    config.demo_dir = t.dir() / "demo";
    config.data_dir = t.dir() / "data";
    config.builtin = {{"b.pl", builtin_b}, {"c.pl", builtin_c}};
    config.console = [](std::string_view) {};
    pc::Machine m(config, front);
    // The platform calls are free functions that work on the current machine, so m must be made
    // current before the first of them.
    pc::make_current(&m);
    EXPECT_EQ(read_all("a.pl"), "demo a");
    EXPECT_EQ(read_all("b.pl"), "data b");
    EXPECT_EQ(read_all("c.pl"), "builtin c");
    // The default data is read-only: no write access, no delete.
    EXPECT_EQ(platform::dos_open("b.pl", OpenMode::read_write), -1);
    EXPECT_EQ(platform::dos_open("c.pl", OpenMode::write), -1);
    EXPECT_FALSE(platform::dos_delete("b.pl"));
    EXPECT_FALSE(platform::dos_rename("c.pl", "d.pl"));
    // A file created under a default name lands in the demo directory and wins.
    const int h = platform::dos_create("c.pl");
    write_text(h, "mine");
    platform::dos_close(h);
    EXPECT_EQ(read_all("c.pl"), "mine");
    // The data directory's file still has its text after the refused write access and delete.
    EXPECT_EQ(read_host_file(t.dir() / "data" / "B.pl"), "data b");
    EXPECT_EQ(read_host_file(t.dir() / "demo" / "c.pl"), "mine");
    // m is destroyed before t when the scope ends, so the current machine is set back to t's while
    // both still exist.
    pc::make_current(&t.machine());
}

// Fifteen opens fill handles 5 to 19. After 7 is closed it is the one free entry, so the next open
// gets it, and closing it twice in a row fails the second time.
TEST(Files, HandlesFiveToNineteenLowestFreeFirst) {
    TestMachine t;
    t.add_default_file("x", bytes("x"));
    std::vector<int> handles;
    for (int i = 0; i < 15; ++i) handles.push_back(platform::dos_open("x", OpenMode::read));
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(handles.back(), 19);
    EXPECT_EQ(platform::dos_open("x", OpenMode::read), -1);  // the table is full
    EXPECT_TRUE(platform::dos_close(7));
    EXPECT_FALSE(platform::dos_close(7));
    EXPECT_EQ(platform::dos_open("x", OpenMode::read), 7);
    // These lie on both sides of the range: 4 and 20 are its nearest neighbours, and 0 is below it
    // although it is not negative.
    for (int bad : {-1, 0, 4, 20, 1000}) {
        std::vector<uint8_t> buffer(4);
        EXPECT_EQ(platform::dos_read(bad, buffer), -1) << bad;
        EXPECT_FALSE(platform::dos_close(bad)) << bad;
    }
}

// Reads and writes share one position. Ten bytes written leave it at 10, a seek of -4 gives 6, and
// a read of 8 then returns the 4 bytes left.
TEST(Files, ReadSeekAndWrite) {
    TestMachine t;
    const int h = platform::dos_create("dealer.pic");
    ASSERT_EQ(h, 5);
    EXPECT_EQ(write_text(h, "0123456789"), 10);
    EXPECT_EQ(platform::dos_seek(h, 0, SeekFrom::end), 10);
    EXPECT_EQ(platform::dos_seek(h, -4, SeekFrom::current), 6);
    std::vector<uint8_t> buffer(8);
    EXPECT_EQ(platform::dos_read(h, buffer), 4);  // short at the end
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "6789");
    // At the end of the file a read returns 0, which is not the -1 of a failure.
    EXPECT_EQ(platform::dos_read(h, buffer), 0);
    // The position is 10, so -20 would lead to -10; the seek is refused.
    EXPECT_EQ(platform::dos_seek(h, -20, SeekFrom::current), -1);  // before the start
    EXPECT_EQ(platform::dos_seek(h, 3, SeekFrom::start), 3);
    EXPECT_EQ(write_text(h, ""), 0);  // a write of nothing cuts the file here
    platform::dos_close(h);
    EXPECT_EQ(read_host_file(t.dir() / "dealer.pic"), "012");
    // Open for reading only: writes fail.
    const int r = platform::dos_open("dealer.pic", OpenMode::read);
    EXPECT_EQ(write_text(r, "x"), -1);
    platform::dos_close(r);
}

TEST(Files, DiskTimeGrowsWithTheBytesRead) {
    TestMachine t;
    t.add_default_file("big", std::vector<uint8_t>(8000, 7));
    const int h = platform::dos_open("big", OpenMode::read);
    std::vector<uint8_t> buffer(8000);
    const uint64_t before = t.machine().now();
    EXPECT_EQ(platform::dos_read(h, buffer), 8000);
    // The start time is taken after the open, so its cost is not counted. The check is a lower
    // bound because the read may cost more than its bytes.
    EXPECT_GE(t.machine().now() - before, 8000 * pc::pc_costs.disk_byte);
}

// One name stands first for a directory, then for nothing, then for an empty file. Attribute 0x10
// lets the find see the directory, but open and create refuse it either way.
TEST(Files, FindFirstMatchesOrdinaryFilesOnly) {
    TestMachine t;
    fs::create_directory(t.dir() / "dealer.pic");
    EXPECT_FALSE(platform::dos_find_first("dealer.pic", 0));
    EXPECT_TRUE(platform::dos_find_first("dealer.pic", 0x10));  // when asked for directories
    EXPECT_EQ(platform::dos_open("dealer.pic", OpenMode::read), -1);
    EXPECT_EQ(platform::dos_create("dealer.pic"), -1);
    fs::remove(t.dir() / "dealer.pic");
    EXPECT_FALSE(platform::dos_find_first("dealer.pic", 0));
    write_host_file(t.dir() / "dealer.pic", "");
    EXPECT_TRUE(platform::dos_find_first("dealer.pic", 0));  // an empty file counts
}

TEST(Files, RenameReplacesNothingAndDeleteRemoves) {
    TestMachine t;
    write_host_file(t.dir() / "a", "a");
    write_host_file(t.dir() / "B", "b");
    // The target exists as "B", and names match whatever their case, so this counts as a rename
    // onto an existing file.
    EXPECT_FALSE(platform::dos_rename("a", "b"));
    EXPECT_TRUE(platform::dos_rename("a", "c"));
    EXPECT_EQ(read_all("c"), "a");
    EXPECT_TRUE(platform::dos_delete("b"));
    EXPECT_FALSE(fs::exists(t.dir() / "B"));
    EXPECT_FALSE(platform::dos_delete("b"));
}

// Both links lead to a real file outside the demo directory. Only a.pl has default data behind it,
// so following a link, falling back and finding nothing give three different results.
TEST(FileNames, LinksInTheDemoDirectoryAreNeverFollowed) {
    TestMachine t;
    tinsel_test::TempDir elsewhere("elsewhere");
    write_host_file(elsewhere / "lib", "outside");
    fs::create_symlink(elsewhere / "lib", t.dir() / "a.pl");
    fs::create_symlink(elsewhere / "lib", t.dir() / "only.pl");
    t.add_default_file("a.pl", bytes("builtin a"));
    // Not a file of the demo directory: the default data is read instead.
    EXPECT_EQ(read_all("a.pl"), "builtin a");
    EXPECT_EQ(read_all("only.pl"), "(none)");
    EXPECT_FALSE(platform::dos_find_first("only.pl", 0x10));
    EXPECT_EQ(platform::dos_open("only.pl", OpenMode::read_write), -1);
    EXPECT_FALSE(platform::dos_rename("only.pl", "b.pl"));
    // The refusal is not silent: the report names the link by its full host path.
    EXPECT_NE(t.reports().find((t.dir() / "only.pl").string() + " is a symbolic link"),
              std::string::npos)
        << t.reports();
    // A create makes a file in the link's place; a delete takes the link only.
    const int h = platform::dos_create("A.PL");
    ASSERT_GE(h, 5);
    EXPECT_EQ(write_text(h, "mine"), 4);
    platform::dos_close(h);
    // symlink_status looks at the entry itself. A check that followed links would also accept a
    // link to a regular file, and so could not show that the link was replaced.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t.dir() / "a.pl")));
    EXPECT_EQ(read_all("a.pl"), "mine");
    EXPECT_TRUE(platform::dos_delete("only.pl"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.dir() / "only.pl")));
    // Neither the create nor the delete reached through the links, so the target keeps its text.
    EXPECT_EQ(read_host_file(elsewhere / "lib"), "outside");
}

TEST(FileNames, TheListingFollowsWhatOthersChange) {
    TestMachine t;
    t.add_default_file("new.pl", bytes("builtin"));
    write_host_file(t.dir() / "First.PL", "first");
    // This read comes first so that a listing already exists when the directory changes; without
    // it the steps would not test whether an old listing is noticed.
    EXPECT_EQ(read_all("first.pl"), "first");  // the listing is read
    // Each change by another hand is looked for once the file system's clock
    // has moved on from the change (it stamps directories in coarse ticks).
    const auto next_tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    // The change is a plain function pointer, so the lambdas below capture nothing and are handed
    // the directory.
    struct Step {
        const char* what;
        void (*change)(const fs::path& dir);
        const char* read;  // "new.pl" as the program reads it afterwards
    };
    // The steps depend on their order, since each starts from the name the last one left: NEW.PL,
    // then New.Pl, then the directory nEw.pL, then nothing. A directory does not count as the
    // file, so the last two fall back to the default data.
    const Step steps[] = {
        {"made in other letters", [](const fs::path& d) { write_host_file(d / "NEW.PL", "dir"); },
         "dir"},
        {"renamed to other letters",
         [](const fs::path& d) { fs::rename(d / "NEW.PL", d / "New.Pl"); }, "dir"},
        {"replaced by a directory",
         [](const fs::path& d) {
             fs::remove(d / "New.Pl");
             fs::create_directory(d / "nEw.pL");
         },
         "builtin"},
        {"removed", [](const fs::path& d) { fs::remove(d / "nEw.pL"); }, "builtin"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(t.dir());
        next_tick();
        EXPECT_EQ(read_all("new.pl"), step.read);
    }
}

}  // namespace
