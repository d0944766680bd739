// SPDX-License-Identifier: MIT
// pltool never loses a file: each command line with its status, its message
// and the files it leaves behind, every other file byte for byte as it was;
// a pack that fails on a full disk, and packs into the demo directory while
// the demonstration plays.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/tools/pltool_fixture.h"

namespace {

using namespace pltool_test;

// A folder of the files a shop has: two images, a library made of them, a
// picture file, a text file, a manifest and a folder.
class PltoolFiles : public Pltool {
  protected:
    void SetUp() override {
        Pltool::SetUp();
        const auto colours = fmt::picture_colours(2, {});
        write_image("good.png", test_image(16, 8, 2), colours);
        write_image("mine.png", test_image(24, 6, 2), colours);
        write_image("m.png", test_image(144, 84, 2), colours);
        ASSERT_EQ(run("pack lib.pl good.png mine.png").status, 0);
        ASSERT_EQ(run("pack --picture dealer.pic m.png").status, 0);
        std::ofstream(path("notes.txt")) << "the shop's own notes\n";
        std::ofstream(path("pics.manifest")) << "good good.png\n";
        fs::create_directories(path("folder"));
    }
};

TEST_F(PltoolFiles, EachCommandLeavesEveryFileItDoesNotWriteAsItWas) {
    struct Case {
        std::string args;
        int status;
        std::string message;               // a part of standard error
        std::vector<std::string> written;  // files made or changed; all others stay as they were
    } cases[] = {
        // pack: never over an image, an input or a file of another kind.
        {"pack mine.png mine2.png", 2, "mine.png: a library or picture file named .png", {}},
        {"pack good.png good.png", 2, "good.png: is also an input", {}},
        {"pack --picture m.png m.png", 2, "m.png: is also an input", {}},
        {"pack --force good.png good.png", 2, "is also an input", {}},
        {"pack notes.txt good.png", 2, "notes.txt: exists and is no picture library", {}},
        {"pack folder good.png", 2, "folder: is a folder", {}},
        {"pack --force notes.txt good.png", 0, "", {"notes.txt"}},
        {"pack lib.pl good.png", 0, "", {"lib.pl"}},
        {"pack --picture dealer.pic m.png:name:0:0", 0, "", {"dealer.pic"}},
        {"pack lib.pl @pics.manifest @lib.pl", 2, "lib.pl: is also an input", {}},
        {"pack new.pl @folder", 1, "folder: is a folder, not a file (a manifest)", {}},
        {"pack new.pl @/dev/zero", 1, "/dev/zero: longer than 1 MB", {}},
        {"pack new.pl @missing.manifest", 1, "missing.manifest: cannot open", {}},
        {"pack new.pl 'good.png:two words'", 0, "", {"new.pl"}},
        {"pack new.pl \"good.png:$(printf 'a\\nb')\"", 1, "not printable ASCII", {}},
        {"pack new.pl \"good.png:$(printf '\\033[2J')\"", 1, "\"\\x1b[2J\"", {}},
        // extract and sheet: never over an input, extract never over any file.
        {"extract lib.pl good lib.pl", 2, "lib.pl: is also an input", {}},
        {"extract lib.pl good good.png", 2, "good.png: exists; give --force", {}},
        {"extract --force lib.pl good good.png", 0, "", {"good.png"}},
        {"extract lib.pl good fresh.png", 0, "", {"fresh.png"}},
        {"extract dealer.pic m.png", 2, "m.png: exists", {}},
        {"sheet lib.pl lib.pl", 2, "lib.pl: is also an input", {}},
        {"sheet lib.pl notes.txt", 2, "notes.txt: exists and is no PNG image", {}},
        {"sheet lib.pl good.png", 0, "", {"good.png"}},
        {"extract lib.pl --all folder",
         0,
         "",
         {"folder/good.png", "folder/mine.png", "folder/lib.manifest"}},
        // Files that are no library: one line each, status 1.
        {"list notes.txt", 1, "notes.txt: is no picture library or picture file", {}},
        {"check notes.txt", 1, "notes.txt: is no picture library or picture file", {}},
        {"extract notes.txt good x.png", 1, "is no picture library or picture file", {}},
        {"sheet notes.txt s.png", 1, "is no picture library or picture file", {}},
        {"list good.png", 1, "good.png: is no picture library or picture file", {}},
        {"list folder", 1, "folder: is a folder", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Snapshot before = snapshot(dir_);
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        Snapshot after = snapshot(dir_);
        for (const std::string& name : c.written) {
            EXPECT_TRUE(after.count(name)) << name << " was not written";
            if (!before.count(name)) after.erase(name);
        }
        for (const auto& [name, bytes] : before) {
            const bool written =
                std::find(c.written.begin(), c.written.end(), name) != c.written.end();
            if (written && after.count(name)) after[name] = bytes;  // may change
        }
        EXPECT_EQ(after, before) << "files other than the written ones changed or appeared";
        // Put the written files back as they were for the next case.
        for (const std::string& name : c.written) {
            if (before.count(name)) {
                std::ofstream(path(name), std::ios::binary) << before.at(name);
            } else {
                fs::remove(path(name));
            }
        }
    }
}

TEST_F(PltoolFiles, ExtractAllWritesNothingWhenOneFileWouldBeOverwritten) {
    ASSERT_EQ(run("extract lib.pl --all out").status, 0);
    std::ofstream(path("out/good.png")) << "edited by the shop";
    fs::remove(path("out/mine.png"));
    const Snapshot before = snapshot(dir_);
    const Result r = run("extract lib.pl --all out");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("out/lib.manifest: exists"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir_), before) << "out/mine.png must not come back alone";
}

// A file system that is full after 1 KB: the shell's file-size limit makes
// every write past it fail (with the signal it sends ignored).
TEST_F(PltoolFiles, APackThatFailsOnAFullDiskLeavesTheOldLibraryWhole) {
    write_image("big.png", test_image(200, 100, 2), fmt::picture_colours(2, {}));
    const Snapshot before = snapshot(dir_);
    ASSERT_LT(before.at("lib.pl").size(), 1024u);
    const Result r =
        shell("trap '' XFSZ; ulimit -f 1; \"$PLTOOL\" pack lib.pl big.png:p:0:0:stored");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("lib.pl: cannot write (File too large); the file is as it was"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(snapshot(dir_), before) << "the old library is whole and no temporary file is left";
    EXPECT_EQ(run("pack lib.pl big.png:p:0:0:stored").status, 0)
        << "and without the limit it packs";
}

// The demonstration keeps its library open and reads records as it needs
// them; every pack replaces the file whole, so the open handle keeps the old
// bytes and the next pass opens the new ones.
TEST_F(PltoolFiles, PackingIntoTheDemoDirectoryWhileItPlaysNeverStopsIt) {
    fs::create_directories(path("demo"));
    fs::copy_file(fs::path(TINSEL_SOURCE_DIR) /
                      "tests/golden/scenario/first_run_default_name/demo/dealer.pic",
                  path("demo/dealer.pic"));
    constexpr const char* libraries[] = {"chappic", "jypic", "dollpic", "bpic", "skpic"};
    for (const char* library : libraries) {
        const std::string lib = (default_data() / (std::string(library) + ".pl")).string();
        ASSERT_EQ(run("extract '" + lib + "' --all pics").status, 0);
        // A second version of the library: the same pictures, all stored.
        std::string manifest = slurp(path("pics/" + std::string(library) + ".manifest"));
        for (size_t at; (at = manifest.find(" packed ")) != std::string::npos;)
            manifest.replace(at, 8, " stored ");
        std::ofstream(path("pics/" + std::string(library) + "_stored.manifest")) << manifest;
    }

    // The demonstration plays until the packs are through and is stopped
    // then; its Ctrl-Break, after 116 days of demo time (minutes of host
    // time), only bounds a run whose test died. A shorter run ended before
    // the packs on a slow host as the scenes got faster.
    const pid_t demo = fork();
    ASSERT_GE(demo, 0);
    if (demo == 0) {
        const std::string out = path("demo.out").string();
        if (!freopen(out.c_str(), "w", stdout)) _exit(127);
        execl(TINSEL_PATH, TINSEL_PATH, "--headless", "--dir", path("demo").c_str(), "--keys", "n",
              "--break-after", "10000000", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
        const std::string library = libraries[i % 5];
        const std::string manifest = "pics/" + library + (i / 5 % 2 ? "_stored" : "") + ".manifest";
        const Result r = run("pack demo/" + library + ".pl @" + manifest);
        EXPECT_EQ(r.status, 0) << r.err;
        if (r.status != 0) break;
    }
    int status = 0;
    const pid_t ended = waitpid(demo, &status, WNOHANG);
    EXPECT_EQ(ended, 0) << "the demonstration stopped while the libraries were packed:\n"
                        << slurp(path("demo.out"));
    if (ended == 0) {
        kill(demo, SIGTERM);
        waitpid(demo, &status, 0);
    }
    EXPECT_EQ(slurp(path("demo.out")).find("Can't PLOAD"), std::string::npos)
        << slurp(path("demo.out"));
}

}  // namespace
