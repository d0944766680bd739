// SPDX-License-Identifier: MIT
// pltool, run as a program: packing PNG images and manifests, taking
// libraries and picture files apart, checking them; what it packs loads in
// the program as the same pixels.
#include <algorithm>

#include "piclib/piclib.h"
#include "runtime/heap.h"
#include "tests/support/test_machine.h"
#include "tests/tools/pltool_fixture.h"

namespace {

using namespace pltool_test;

// Runs pltool through the fixture's shell in a fresh folder and checks status, messages and the
// files it makes. The formats code serves as the measure: it writes the input images, reads the
// packed libraries and maps extracted images back to pixel values. The first test also opens the
// packed library with the program's own loader and compares the bytes in memory. The others cover
// manifests, refused command lines, repeatable output, picture files, the contact sheet, malformed
// libraries and the help texts.
TEST_F(Pltool, WhatItPacksLoadsAndExtractsAsTheSamePixels) {
    struct Case {
        uint8_t bpp;
        const char* colour_options;
        // Palette, background and foreground, in the order the fourth case shows. They must agree
        // with the options beside them, because the image is written in these colours and pltool
        // has to recognise them by the options.
        fmt::ColourChoice colours;
        const char* form;
    } cases[] = {
        {1, "--bpp 1 --foreground 12", {5, 0, 12}, "stored"},
        {1, "--bpp 1", {}, "packed"},
        {2, "", {}, "stored"},
        {2, "--palette 1 --background 1", {1, 1, 15}, "packed"},
        {4, "--bpp 4", {}, "stored"},
        {4, "--bpp 4", {}, "packed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.colour_options) + " " + c.form);
        // A width of 37 fills no whole number of bytes at any depth: a row takes 5 bytes at 1 bit,
        // 10 at 2 bits and 19 at 4 bits, each with spare bits at the end. That tests the padding
        // of rows too.
        const fmt::Image image = test_image(37, 30, c.bpp);
        write_image("art.png", image, fmt::picture_colours(c.bpp, c.colours));
        const std::string options = std::string(" ") + c.colour_options + " ";
        // An item is file:name:x:y:form, so the picture is called pic and has offsets 3 and 4,
        // which come back in the expected record below.
        Result r = run("pack" + options + "lib.pl art.png:pic:3:4:" + c.form);
        ASSERT_EQ(r.status, 0) << r.err;

        const Bytes file = fmt::read_file(path("lib.pl").string());
        // In a library of one picture the record starts at 34 = 2 + 2 * 16, past the leading 2
        // bytes and two places of 16. Without this check a pack that ignored the asked form would
        // pass, as the pixels are the same either way.
        EXPECT_EQ(fmt::form_name(fmt::read_record(file, 34).form), std::string(c.form));
        {
            // A new machine for each case, gone at the end of the block. The library is copied
            // into its directory because plopen gets just the name.
            tinsel_test::TestMachine m;
            fs::copy_file(path("lib.pl"), m.dir() / "lib.pl");
            piclib::plopen("lib");
            const graphics::Picture picture = piclib::pload("pic");
            // The expected block is the stored record for both forms: a packed picture must be
            // unpacked by the time it is in memory.
            const Bytes expected = fmt::stored_record(fmt::picture_from_image(image, c.bpp, 3, 4));
            const auto block = runtime::bytes_at(picture.addr, uint32_t(expected.size()));
            EXPECT_EQ(Bytes(block.begin(), block.end()), expected);
        }
        // From the second case on back.png exists, and extract does not replace a file without
        // --force. The colour options are given again because they decide the colours of the PNG.
        r = run("extract --force" + options + "lib.pl pic back.png");
        ASSERT_EQ(r.status, 0) << r.err;
        const fmt::RgbaImage back = fmt::read_png(path("back.png").string());
        // The PNG holds colours, not pixel values, so they are mapped back through the same
        // palette before they are compared.
        EXPECT_EQ(fmt::map_colours(back, fmt::picture_colours(c.bpp, c.colours), "back").values,
                  image.values);
    }
}

TEST_F(Pltool, ManifestsNamePicturesWithPathsFromTheirFolder) {
    fs::create_directories(path("art"));
    const auto colours = fmt::picture_colours(2, {});
    write_image("art/flat.png", {64, 64, Bytes(64 * 64, 2)}, colours);
    write_image("art/small.png", test_image(5, 3, 2), colours);
    // A line is a name and a file, then optionally both offsets and a form; # starts a comment and
    // blank lines are skipped. The stream closes at the end of the statement, before pack reads
    // the file.
    std::ofstream(path("art/pictures.txt")) << "# the test's pictures\n"
                                               "\n"
                                               "flat   flat.png            # packs well\n"
                                               "small  small.png 12 34 stored\n"
                                               "again  flat.png  0 0 auto\n";
    Result r = run("pack out.pl @art/pictures.txt art/small.png:Small art/flat.png:wide::");
    ASSERT_EQ(r.status, 1) << "X without Y must be refused";
    // An empty name falls back to the file's name without its extension, here flat, which the
    // manifest has already used.
    r = run("pack out.pl @art/pictures.txt art/small.png:Small art/flat.png::7:9:stored");
    ASSERT_EQ(r.status, 1) << "the default name \"flat\" is given twice";
    EXPECT_NE(r.err.find("\"flat\" is given twice"), std::string::npos) << r.err;
    // Small beside the manifest's small is no duplicate: names that differ in letter case are
    // different names.
    r = run("pack out.pl @art/pictures.txt art/small.png:Small art/flat.png:wide:7:9:stored");
    ASSERT_EQ(r.status, 0) << r.err;

    const Bytes file = fmt::read_file(path("out.pl").string());
    const fmt::Directory dir = fmt::read_directory(file);
    // Pictures stand in the order of the command line, the manifest's three in its place and the
    // two single items after them. Without a form, or with auto, the one-coloured image ends up
    // packed.
    struct Expected {
        const char* name;
        fmt::Form form;
        uint16_t width, x, y;
    } expected[] = {{"flat", fmt::Form::packed, 64, 0, 0},
                    {"small", fmt::Form::stored, 5, 12, 34},
                    {"again", fmt::Form::packed, 64, 0, 0},
                    {"Small", fmt::Form::stored, 5, 0, 0},
                    {"wide", fmt::Form::stored, 64, 7, 9}};
    ASSERT_EQ(dir.entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const fmt::Record record = fmt::read_record(file, dir.entries[i].offset);
        EXPECT_EQ(dir.entries[i].name, expected[i].name);
        EXPECT_EQ(record.form, expected[i].form) << expected[i].name;
        EXPECT_EQ(record.picture.width, expected[i].width) << expected[i].name;
        EXPECT_EQ(record.picture.x_offset, expected[i].x) << expected[i].name;
        EXPECT_EQ(record.picture.y_offset, expected[i].y) << expected[i].name;
    }

    r = run("list out.pl");
    ASSERT_EQ(r.status, 0) << r.err;
    // The 17 is the record's size: 5 pixels at 2 bits need 2 bytes a row, three rows make 6, and
    // 11 bytes stand before the data.
    EXPECT_NE(r.out.find("small             116  stored     17  5 x 3          2\n"),
              std::string::npos)
        << r.out;
    // No scene loads a library called out, so check has only to find that its five pictures load.
    r = run("check out.pl");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("5 pictures"), std::string::npos) << r.out;
}

TEST_F(Pltool, MistakesEndWithAMessageAndStatusOne) {
    const auto colours = fmt::picture_colours(2, {});
    write_image("ok.png", test_image(6, 2, 2), colours);
    fmt::Image odd{4, 3, Bytes(12, 0)};
    // Index 1 * 4 + 2 is row 1, column 2 of the 4-wide image, which the expected message gives as
    // (2, 1), column first.
    odd.values[1 * 4 + 2] = 1;
    fmt::write_png(path("odd.png").string(), odd, {{0, 0, 0}, {1, 2, 3}});  // #010203: no palette's
    std::ofstream(path("bad.txt")) << "one ok.png\ntwo ok.png 1\n";
    // The limits are met closely: twelve_chars has 12 characters, one more than a name may have.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"pack out.pl odd.png",
         "odd.png: 1 pixel has a colour outside the picture's: (2, 1) #010203"},
        {"pack out.pl ok.png:same ok.png:same", "\"same\" is given twice"},
        {"pack out.pl ok.png:twelve_chars", "longer than 11 characters"},
        {"pack out.pl ok.png:a:1:2:squeezed", "not stored, packed or auto"},
        {"pack out.pl ok.png:a:1:-2", "not an offset"},
        {"pack out.pl missing.png", "missing.png"},
        {"pack out.pl @bad.txt", "bad.txt:2"},
        {"pack --bpp 3 out.pl ok.png", "--bpp"},
        {"pack --palette 6 out.pl ok.png", "--palette"},
        {"pack out.pl", "at least one item"},
        {"frobnicate", "unknown command"},
        {"list", "list takes"},
        {"extract nothing.pl pic out.png", "nothing.pl"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("pltool: ", 0), 0u) << r.err;
    }
    // Checked once after all the cases, several of which name out.pl as their output: a refused
    // pack must not leave a file there.
    EXPECT_FALSE(fs::exists(path("out.pl")));
}

// Does the same work twice and compares whole files, so a time stamp or a stray uninitialised byte
// in a library, an extracted image or a sheet would show.
TEST_F(Pltool, OutputIsReproducible) {
    write_image("a.png", test_image(50, 20, 2), fmt::picture_colours(2, {}));
    write_image("b.png", test_image(9, 70, 2), fmt::picture_colours(2, {}));
    ASSERT_EQ(run("pack one.pl a.png b.png").status, 0);
    ASSERT_EQ(run("pack two.pl a.png b.png").status, 0);
    EXPECT_EQ(fmt::read_file(path("one.pl").string()), fmt::read_file(path("two.pl").string()));
    ASSERT_EQ(run("extract one.pl a x.png").status, 0);
    ASSERT_EQ(run("extract two.pl a y.png").status, 0);
    EXPECT_EQ(fmt::read_file(path("x.png").string()), fmt::read_file(path("y.png").string()));
    ASSERT_EQ(run("sheet one.pl s1.png").status, 0);
    ASSERT_EQ(run("sheet two.pl s2.png").status, 0);
    EXPECT_EQ(fmt::read_file(path("s1.png").string()), fmt::read_file(path("s2.png").string()));
}

TEST_F(Pltool, PictureFilesArePackedAndExtracted) {
    const fmt::Image image = test_image(144, 84, 2);
    write_image("name.png", image, fmt::picture_colours(2, {}));
    Result r = run("pack --picture dealer.pic name.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes file = fmt::read_file(path("dealer.pic").string());
    // A picture file is a single stored record with no directory before it.
    EXPECT_EQ(file, fmt::stored_record(fmt::picture_from_image(image, 2)));
    // 144 pixels at 2 bits are 36 bytes a row, 84 rows make 3,024, and the 11 bytes before the
    // data bring it to 3,035.
    EXPECT_EQ(file.size(), 3035u);
    r = run("extract dealer.pic back.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fmt::map_colours(fmt::read_png(path("back.png").string()),
                               fmt::picture_colours(2, {}), "back")
                  .values,
              image.values);
    // A picture file is always stored and holds one picture, so a packed form and a second image
    // are both refused.
    EXPECT_EQ(run("pack --picture d.pic name.png:n:0:0:packed").status, 1);
    EXPECT_EQ(run("pack --picture d.pic name.png name.png").status, 1);
}

TEST_F(Pltool, ExtractAllAndTheContactSheetShowEveryPicture) {
    write_image("a.png", test_image(50, 20, 2), fmt::picture_colours(2, {}));
    write_image("b.png", test_image(300, 70, 2), fmt::picture_colours(2, {}));
    ASSERT_EQ(run("pack lib.pl a.png b.png:b/2").status, 0);
    Result r = run("extract lib.pl --all pictures");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(path("pictures/a.png")));
    // The slash in the name b/2 is written as %2F, so the image lands in the folder itself and not
    // in a folder b below it.
    EXPECT_TRUE(fs::exists(path("pictures/b%2F2.png")));
    r = run("sheet lib.pl sheet.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const fmt::RgbaImage sheet = fmt::read_png(path("sheet.png").string());
    // The images are 50 and 300 wide, so this asks for room for both side by side; the height must
    // exceed that of the taller one, 70.
    EXPECT_GE(sheet.width, 50u + 300u);
    EXPECT_GE(sheet.height, 70u + 8u);
}

TEST_F(Pltool, CheckRefusesEveryMalformedLibrary) {
    const fs::path corpus = fs::path(TINSEL_SOURCE_DIR) / "tests/piclib/hostile";
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (entry.path().extension() != ".pl") continue;
        const Result r = run("check '" + entry.path().string() + "'");
        EXPECT_EQ(r.status, 1) << entry.path().filename() << "\n" << r.out;
        // list shows what can be read of it, or says in one line that it is no library
        const Result listed = run("list '" + entry.path().string() + "'");
        // A library that check refuses may still have a readable directory, so list may end with 0
        // here. Only when it does not must it say so in exactly one line.
        if (listed.status != 0) {
            EXPECT_EQ(listed.status, 1) << entry.path();
            EXPECT_NE(listed.err.find("is no picture library or picture file"), std::string::npos)
                << listed.err;
            EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 1) << listed.err;
        }
    }
}

TEST_F(Pltool, HelpNamesEveryCommandAndEachCommandHasItsOwn) {
    const Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"pack", "--picture", "list", "extract", "--all", "check", "sheet",
                             "--bpp", "--palette", "--background", "--foreground"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    // The usage line in each list ties a help text to its own command, so a general text printed
    // for all of them would fail.
    const struct {
        const char* command;
        std::vector<const char*> words;
    } commands[] = {
        {"pack", {"Usage: pltool pack", "@MANIFEST", "--picture", "--force", "--bpp"}},
        {"list", {"Usage: pltool list"}},
        {"extract", {"Usage: pltool extract", "--all", "manifest", "--force", "--palette"}},
        {"check", {"Usage: pltool check", "--as", "store name", "letter case"}},
        {"sheet", {"Usage: pltool sheet", "320 x 200"}},
    };
    for (const auto& c : commands) {
        const Result help = run(std::string(c.command) + " --help");
        EXPECT_EQ(help.status, 0) << c.command;
        for (const char* word : c.words)
            EXPECT_NE(help.out.find(word), std::string::npos) << c.command << ": " << word;
    }
}

}  // namespace
