// SPDX-License-Identifier: MIT
// pltool check judges a library by what its scenes load and where they draw
// it: the default libraries pass and come back byte for byte through
// extract --all and pack; misnamed, missing, oversized and unloadable
// pictures fail with a line naming them; what passes plays whole passes.
#include <algorithm>
#include <set>

#include "tests/tools/pltool_fixture.h"

namespace {

using namespace pltool_test;

// Tests that run pltool and tinsel as child programs and compare exit status, printed text and
// file bytes. Most build a library in memory with the formats code, change one picture or a few
// raw bytes, write the result into the test's folder and run check, extract or pack on it. Where a
// verdict concerns playing, the same bytes also go into a demo folder and the demonstration runs
// on them, so check's answer is held against what the program really does. The layout the byte
// edits rely on is 2 bytes, then entries of 16 bytes: a 4-byte record offset and a 12-byte name.
constexpr const char* libraries[] = {"chappic", "jypic", "dollpic", "bpic", "skpic"};

// Unpacks a library into items that build_library takes back, in directory order and with each
// record's own form, so a test can change one picture and leave the others as they were.
std::vector<fmt::LibraryItem> items_of(const Bytes& file) {
    std::vector<fmt::LibraryItem> items;
    for (const fmt::DirectoryEntry& entry : fmt::read_directory(file).entries) {
        const fmt::Record record = fmt::read_record(file, entry.offset);
        items.push_back({entry.name, record.picture, record.form});
    }
    return items;
}

// The name must be in items: find_if's end is dereferenced without a test. The result refers into
// the vector, so a push_back or erase after the call can leave it dangling.
fmt::LibraryItem& item(std::vector<fmt::LibraryItem>& items, const std::string& name) {
    return *std::find_if(items.begin(), items.end(),
                         [&](const fmt::LibraryItem& i) { return i.name == name; });
}

// A picture without offsets whose data is one byte repeated. The default 0x55 is 01 01 01 01 in
// bits, so at 2 bits a pixel the whole picture has value 1, and at 4 bits value 5.
fmt::PictureData plain(uint16_t width, uint16_t height, uint8_t bpp, uint8_t value = 0x55) {
    return {width, height, 0, 0, bpp, Bytes(fmt::data_bytes(width, height, bpp), value)};
}

// Adds the run of the demonstration that the check verdicts are compared with. A test must have
// made the demo folder before it calls play.
class PltoolCheck : public Pltool {
  protected:
    // Plays two passes with the demo directory's files; what it printed.
    std::string play() const {
        const fs::path seed = fs::path(TINSEL_SOURCE_DIR) /
                              "tests/golden/scenario/first_run_default_name/demo/dealer.pic";
        // A test calls play once for each of its cases in the same folder, so dealer.pic may be
        // there from the call before; without overwrite_existing the copy would throw.
        fs::copy_file(seed, path("demo/dealer.pic"), fs::copy_options::overwrite_existing);
        const Result r = shell("\"$TINSEL\" --headless --dir demo --keys n --break-after 200");
        // The status comes first on a line of its own, so a caller can test for it at position 0
        // and still search the rest for an error message.
        return "status " + std::to_string(r.status) + "\n" + r.out + r.err;
    }
};

TEST_F(PltoolCheck, DefaultLibrariesPassAndComeBackByteForByte) {
    for (const char* library : libraries) {
        SCOPED_TRACE(library);
        const std::string lib = (default_data() / (std::string(library) + ".pl")).string();
        // The path is in single quotes because the command goes through a shell and the build
        // directory may hold spaces.
        Result r = run("check '" + lib + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("every picture the scenes load is there and fits"), std::string::npos)
            << r.out;
        r = run("extract '" + lib + "' --all " + library);
        ASSERT_EQ(r.status, 0) << r.err;
        // The manifest is named after the library and lies in the folder of the extracted images.
        // It has to carry order, names, offsets and forms, since the comparison below is of whole
        // files.
        r = run("pack back.pl @" + std::string(library) + "/" + library + ".manifest");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fmt::read_file(path("back.pl").string()), fmt::read_file(lib));
        // With back.pl gone, the next library's comparison can only see what its own pack wrote.
        fs::remove(path("back.pl"));
    }
}

TEST_F(PltoolCheck, AwkwardNamesGetFilesOfTheirOwnAndComeBackByteForByte) {
    // Names that are hard as file names or as manifest words. A slash would lead into a folder,
    // \"a%2Fb\" is what \"a/b\" looks like once its slash is escaped, \".\" and \"..\" are
    // folders, \"#x\" could start a manifest comment, and A and a, or AB, ab and Ab, differ only
    // in letter case.
    const std::vector<std::string> names{"a/b", "a_b",  "a b", "a%2Fb", ".",  "..", "A", "a",
                                         "#x",  "q\"t", "\\",  "-",     "AB", "ab", "Ab"};
    std::vector<fmt::LibraryItem> items;
    // Heights run from 1 to 15 and fill bytes from 0x00 to 0xEE in steps of 0x11, so no two
    // pictures are alike and a swapped file would show in the byte comparison. Odd places are
    // packed, even ones stored, which makes the manifest keep both forms.
    for (size_t i = 0; i < names.size(); ++i)
        items.push_back({names[i], plain(8, uint16_t(i + 1), 2, uint8_t(i * 17)),
                         i % 2 ? fmt::Form::packed : fmt::Form::stored});
    // These four give the manifest and the images something besides the defaults to carry: an x
    // offset, the largest 16-bit y offset, and pictures of 4 bits and 1 bit a pixel.
    items[3].picture.x_offset = 7;
    items[4].picture.y_offset = 65535;
    items[5].picture = plain(6, 3, 4);
    items[6].picture = plain(16, 2, 1);
    const Bytes file = fmt::build_library(items);
    fmt::write_file(path("odd.pl").string(), file);
    Result r = run("extract odd.pl --all out");
    ASSERT_EQ(r.status, 0) << r.err;
    size_t pngs = 0;
    for (const auto& entry : fs::directory_iterator(path("out")))
        pngs += entry.path().extension() == ".png";
    // Two names mapped to the same file would leave fewer than 15 images. The manifest is in the
    // folder too but has another extension.
    EXPECT_EQ(pngs, names.size()) << "every name a file of its own";
    std::set<std::string> folded;  // apart on a file system blind to letter case too
    for (const auto& entry : fs::directory_iterator(path("out"))) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        // insert gives false in second when the lowered name is already in the set, so \"A\" and
        // \"a\" need file names that differ in more than case.
        EXPECT_TRUE(folded.insert(name).second) << name;
    }
    r = run("pack again.pl @out/odd.manifest");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fmt::read_file(path("again.pl").string()), file);
}

TEST_F(PltoolCheck, ExtractAllTakesWhatLoadsAndReportsTheRestByName) {
    std::vector<fmt::LibraryItem> items{{"first", plain(8, 2, 2)},
                                        {"broken", plain(8, 2, 2), fmt::Form::stored},
                                        {"last", plain(8, 3, 2)}};
    Bytes file = fmt::build_library(items);
    // The offsets are read while the file is still whole; the edits below work on the raw bytes
    // with them.
    const fmt::Directory dir = fmt::read_directory(file);
    file[dir.entries[1].offset + 10] = 0;  // the record's mark: invalid
    // A second entry named "first": the program never loads it.
    std::copy_n(file.begin() + 2 + 4, 12, file.begin() + 2 + 2 * 16 + 4);
    fmt::write_file(path("lib.pl").string(), file);
    const Result r = run("extract lib.pl --all out");
    // Status 1 tells that something was left out, although the good pictures were written. Entries
    // are counted from 0 in the messages.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("entry 1, \"broken\": does not load"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("entry 2, \"first\": the name is there before"), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(path("out/first.png")));
    // The manifest must not name a picture that has no image beside it, or a pack from it would
    // fail.
    EXPECT_EQ(slurp(path("out/lib.manifest")).find("broken"), std::string::npos);
}

TEST_F(PltoolCheck, MisnamedMissingOversizedAndUnloadablePicturesFailWithALineNamingThem) {
    const Bytes original = fmt::read_file((default_data() / "chappic.pl").string());
    // chap6 below is a reference into this vector, which therefore needs a name of its own and
    // stays unchanged. Reading the size from the library keeps the expected line right when the
    // art is redrawn.
    auto default_items = items_of(original);
    const auto& chap6 = item(default_items, "chap6").picture;  // its size is the art's
    const std::string chap6_size =
        std::to_string(chap6.width) + " x " + std::to_string(chap6.height);
    // make builds the damaged file from the untouched original each time, so no case sees
    // another's change. The cases with plays false concern a picture the program cannot load; in
    // the others it loads but does not suit the place where it is drawn.
    struct Case {
        const char* what;
        std::function<Bytes()> make;
        std::string line;  // a part of check's output
        bool plays;        // the demonstration plays two passes with it
    } cases[] = {
        {"letter case",
         [&] {
             auto items = items_of(original);
             item(items, "biglogo").name = "BIGLOGO";
             return fmt::build_library(items);
         },
         "picture \"biglogo\" is missing; the scenes load it (\"BIGLOGO\" differs only in letter "
         "case",
         false},
        {"missing",
         [&] {
             auto items = items_of(original);
             items.erase(std::find_if(items.begin(), items.end(),
                                      [](const auto& i) { return i.name == "chap3"; }));
             return fmt::build_library(items);
         },
         "picture \"chap3\" is missing", false},
        {"first entry at offset 0",
         [&] {
             Bytes b = original;
             // Bytes 2 to 5 are the first entry's record offset. With 0 there the entry does not
             // count, so biglogo is reported as missing and not as unloadable.
             std::fill_n(b.begin() + 2, 4, 0);
             return b;
         },
         "picture \"biglogo\" is missing", false},
        {"unloadable",
         [&] {
             Bytes b = original;
             // Byte 10 of a record is its mark. With 0 there the directory still lists rib2, but
             // its record is invalid, which is a different message from a missing picture.
             for (const auto& entry : fmt::read_directory(b).entries)
                 if (entry.name == "rib2") b[entry.offset + 10] = 0;
             return b;
         },
         "picture \"rib2\" does not load", false},
        {"too tall",
         [&] {
             auto items = items_of(original);
             // Rows count upwards from the bottom: 200 rows from row 32 end at 32 + 200 - 1 = 231,
             // while the screen's last row is 199.
             item(items, "chap1").picture = plain(104, 200, 2);
             return fmt::build_library(items);
         },
         "picture \"chap1\", 104 x 200: at (80, 32) it reaches row 231, past the top", true},
        {"off the right edge by its offset",
         [&] {
             auto items = items_of(original);
             // Only the offset changes. The size stays the art's own, so the expected line is put
             // together from chap6_size.
             item(items, "chap6").picture.x_offset = 100;
             return fmt::build_library(items);
         },
         "picture \"chap6\", " + chap6_size + ": at (212, 0) with offsets (100, 0) it runs", true},
        {"four bits a pixel",
         [&] {
             auto items = items_of(original);
             item(items, "rib1").picture = plain(48, 64, 4);
             return fmt::build_library(items);
         },
         "picture \"rib1\", 48 x 64: has 4 bits a pixel; the scenes draw 2", true},
        {"scrolls past the top",
         [&] {
             auto items = items_of(original);
             // The highest row is again start + height - 1: 49 + 160 - 1 = 208.
             item(items, "rib3").picture = plain(44, 160, 2);
             return fmt::build_library(items);
         },
         "picture \"rib3\", 44 x 160: scrolled in at row 49 it reaches row 208", true},
    };
    fs::create_directories(path("demo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fmt::write_file(path("demo/chappic.pl").string(), c.make());
        const Result r = run("check demo/chappic.pl");
        EXPECT_EQ(r.status, 1) << r.out;
        // The message starts with the path as it was given on the command line, so this one has
        // the folder in it and the one for mine.pl has not.
        EXPECT_NE(r.out.find("demo/chappic.pl: " + c.line), std::string::npos) << r.out;
        // The same file under another name is judged the same with --as.
        fs::copy_file(path("demo/chappic.pl"), path("mine.pl"),
                      fs::copy_options::overwrite_existing);
        const Result as = run("check --as chappic mine.pl");
        EXPECT_EQ(as.status, 1);
        EXPECT_NE(as.out.find("mine.pl: " + c.line), std::string::npos) << as.out;
        // What check fails the demonstration cannot show: it ends it, or draws it cut.
        const std::string played = play();
        // Both sides are truth values: a case with plays true must run without the load error, and
        // one with plays false must show it.
        EXPECT_EQ(played.find("Can't PLOAD") == std::string::npos, c.plays) << played;
    }
}

TEST_F(PltoolCheck, WhatPassesCheckPlaysWholePasses) {
    const Bytes chappic = fmt::read_file((default_data() / "chappic.pl").string());
    auto edited = items_of(chappic);
    // 0xE4 is 11 10 01 00 in bits, so the pixels run through all four values. Drawn from row 32,
    // 136 rows end at row 167 and fit, unlike the 200 rows of the failing case.
    item(edited, "chap1").picture = plain(104, 136, 2, 0xE4);            // the shop's own tree
    item(edited, "chap0").form = fmt::Form::stored;                      // another form
    edited.push_back({"spare", plain(400, 100, 2), fmt::Form::packed});  // not loaded by a scene
    struct Case {
        std::string library;
        Bytes bytes;
    } cases[] = {{"chappic", fmt::build_library(edited)}};
    // The edited chappic comes first, then the five default libraries as they are, which makes six
    // rounds.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const char* library : libraries)
        all.push_back(
            {library, fmt::read_file((default_data() / (std::string(library) + ".pl")).string())});
    fs::create_directories(path("demo"));
    for (const Case& c : all) {
        SCOPED_TRACE(c.library);
        // The folder is emptied so that each library is played without the one from the round
        // before.
        fs::remove_all(path("demo"));
        fs::create_directories(path("demo"));
        fmt::write_file(path("demo/" + c.library + ".pl").string(), c.bytes);
        const Result r = run("check demo/" + c.library + ".pl");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string played = play();
        // rfind with position 0 can match only at the start, so this asks whether the text begins
        // with the status line.
        EXPECT_EQ(played.rfind("status 0\n", 0), 0u) << played;
        EXPECT_EQ(played.find("Can't PLOAD"), std::string::npos) << played;
    }
}

TEST_F(PltoolCheck, PicturesThatFitTheScreenButNotTheMemoryTogetherFailWhenPlayed) {
    // Each on the screen where it is drawn, but the four doll frames, the
    // sleigh and the shop held at once do not fit the heap with the box.
    auto items = items_of(fmt::read_file((default_data() / "dollpic.pl").string()));
    for (const char* doll : {"doll0", "doll1", "doll2", "doll3"})
        item(items, doll).picture = plain(176, 180, 2);
    item(items, "sur0a").picture = plain(168, 58, 2);
    item(items, "box").picture = plain(320, 200, 2);
    // The form matters to the file alone. A loaded picture takes its stored size in memory however
    // small its packed record is.
    for (auto& i : items) i.form = fmt::Form::automatic;
    fmt::write_file(path("dollpic.pl").string(), fmt::build_library(items));
    // First without playing, to show that the sizes and places by themselves give no reason to
    // fail; the run after it differs only in playing.
    Result r = run("check --no-play dollpic.pl");
    EXPECT_EQ(r.status, 0) << "the table alone cannot tell: " << r.out;
    r = run("check dollpic.pl");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("dollpic.pl: played, the demonstration ends with status 7: ALLOC"),
              std::string::npos)
        << r.out;
}

TEST_F(PltoolCheck, StoreNamesAreJudgedByWhatTheBoardSceneShows) {
    const auto colours = fmt::picture_colours(2, {});
    struct Case {
        uint32_t width, height;
        int check_status;
    } cases[] = {{144, 84, 0}, {168, 72, 0}, {30, 84, 1}, {400, 100, 1}, {144, 83, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        write_image("name.png", test_image(c.width, c.height, 2), colours);
        const Result packed = run("pack --picture dealer.pic name.png");
        EXPECT_EQ(packed.status, 0) << packed.err;
        // The warning must be there exactly when check will fail, and pack still ends with 0 in
        // both cases.
        EXPECT_EQ(packed.err.find("warning: dealer.pic: the board scene shows a store name only "
                                  "from a record of 3,035 bytes") != std::string::npos,
                  c.check_status != 0)
            << packed.err;
        const Result r = run("check dealer.pic");
        EXPECT_EQ(r.status, c.check_status) << r.out;
        EXPECT_NE(r.out.find(c.check_status ? "the name panel stays blank"
                                            : "the board scene shows it as the store name"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(PltoolCheck, PackWarnsOfAPictureItsSceneCannotShow) {
    write_image("tall.png", test_image(104, 200, 2), fmt::picture_colours(2, {}));
    Result r = run("pack chappic.pl tall.png:chap1");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("pltool: warning: chappic.pl: picture \"chap1\", 104 x 200: at (80, 32)"),
              std::string::npos)
        << r.err;
    // The same image under the same picture name but in a library no scene loads, so there is no
    // place to judge it by and standard error must stay empty.
    r = run("pack other.pl tall.png:chap1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "no scene loads other.pl";
    r = run("check --as nothing other.pl");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--as takes chappic, jypic"), std::string::npos) << r.err;
}

TEST_F(PltoolCheck, NamesReachTheTerminalEscapedAndManifestsTakeQuotedPaths) {
    // A library made elsewhere whose names hold an escape sequence and a line end.
    Bytes file = fmt::build_library(
        std::vector<fmt::LibraryItem>{{"aaaaaaaa", plain(8, 1, 2)}, {"bbbbbbbb", plain(8, 2, 2)}});
    const std::string evil = "\x1b[2J", newline = "x\ny";
    std::copy(evil.begin(), evil.end() + 1, file.begin() + 2 + 4);
    // The second entry's name starts at 2 + 16 + 4 = 22. Both new names are shorter than the eight
    // letters they replace.
    std::copy(newline.begin(), newline.end() + 1, file.begin() + 2 + 16 + 4);
    fmt::write_file(path("evil.pl").string(), file);
    for (const char* command : {"list evil.pl", "check --as bpic evil.pl", "sheet evil.pl s.png"}) {
        // Only the output matters here, whatever the status; both streams are joined because a
        // name may turn up in a message as well as in a listing.
        const Result r = run(command);
        EXPECT_EQ((r.out + r.err).find('\x1b'), std::string::npos) << command;
        EXPECT_EQ((r.out + r.err).find("x\ny"), std::string::npos) << command;
    }
    EXPECT_NE(run("list evil.pl").out.find("\\x1b[2J"), std::string::npos);
    EXPECT_NE(run("list evil.pl").out.find("x\\x0ay"), std::string::npos);

    fs::create_directories(path("my pictures"));
    write_image("my pictures/tree 1.png", test_image(8, 4, 2), fmt::picture_colours(2, {}));
    // The stream is a temporary, closed at the end of the statement, so the manifest is on disk
    // before pltool reads it. Its image path holds a space and counts from the manifest's folder.
    std::ofstream(path("my pictures/shop.manifest")) << "\"big tree\" \"tree 1.png\" 0 0 stored\n";
    const Result r = run("pack shop.pl '@my pictures/shop.manifest'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fmt::read_directory(fmt::read_file(path("shop.pl").string())).entries[0].name,
              "big tree");
}

}  // namespace
