// SPDX-License-Identifier: MIT
// The PNG reader takes every colour type and depth by its stored values and
// refuses what cannot be a picture before decoding it; the manifest parser
// reports every fault with its file and line, and quoting keeps any name.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/libformat.h"
#include "formats/manifest.h"
#include "formats/png_io.h"

namespace {

namespace fmt = formats;
namespace fs = std::filesystem;

// The path hangs on the source directory fixed at build time, so the fixtures are found whatever
// directory the test runs in. The name must carry its extension.
fs::path hostile(const std::string& name) {
    return fs::path(TINSEL_SOURCE_DIR) / "tests/formats/hostile" / name;
}

// Gives the message of the FormatError, or an empty string when the read succeeds. An empty result
// fails both checks of the refusal test, so a file wrongly accepted is noticed there. Exceptions
// of other types pass through to the test.
std::string error_of(const std::string& name) {
    try {
        fmt::read_png(hostile(name).string());
    } catch (const fmt::FormatError& error) {
        return error.what();
    }
    return "";
}

TEST(PngReader, EveryColourTypeAndDepthReadsBlackAndWhiteRows) {
    // The fixtures hold 8 x 4 pixels: rows 0 and 2 black, rows 1 and 3 white
    // (palette images: light cyan, their palette's entry 1).
    for (const char* name : {"c0d1", "c0d2", "c0d4", "c0d8", "c0d16", "c2d8", "c2d16", "c3d1",
                             "c3d2", "c3d4", "c3d8", "c4d8", "c4d16", "c6d8", "c6d16"}) {
        SCOPED_TRACE(name);
        const fmt::RgbaImage image = fmt::read_png(hostile(std::string(name) + ".png").string());
        // These two checks leave the test at once, so the loop below never takes 32 pixels from an
        // image of another shape.
        ASSERT_EQ(image.width, 8u);
        ASSERT_EQ(image.height, 4u);
        // The fixture names are read as data: the character after "c" is the PNG colour type, and
        // 3 is the palette type. A new fixture must keep this form.
        const bool indexed = name[1] == '3';
        for (size_t i = 0; i < 32; ++i) {
            const uint8_t* p = &image.rgba[i * 4];
            // i / 8 is the row, as a row has 8 pixels: pixel 7 is in row 0 and black, pixel 8
            // starts row 1 and is light, pixel 16 is black again.
            const bool light = i / 8 % 2 == 1;
            const std::vector<uint8_t> want = !light ? std::vector<uint8_t>{0, 0, 0, 0xFF}
                                              : indexed
                                                  ? std::vector<uint8_t>{0x55, 0xFF, 0xFF, 0xFF}
                                                  : std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF};
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), want) << "pixel " << i;
        }
    }
}

TEST(PngReader, SixteenBitSamplesWithoutGammaAreTheirStoredValues) {
    const fmt::RgbaImage image = fmt::read_png(hostile("rgb16_no_gamma.png").string());
    // map_colours refuses colours outside the list, so a sample altered by gamma on the way in
    // would throw here instead of passing as a near match.
    const fmt::Image values = fmt::map_colours(image, fmt::picture_colours(2, {}), "rgb16");
    EXPECT_EQ(values.values, (std::vector<uint8_t>{1, 2}));  // light cyan, light red
    const fmt::Image interlaced = fmt::map_colours(
        fmt::read_png(hostile("interlaced.png").string()), fmt::picture_colours(2, {}), "i");
    // A checkerboard: (0, 0) is 1, (1, 0) is 2 and (1, 1) is 1 again. Neighbours always differ, so
    // pixels put in the wrong place by the interlaced passes show up.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(interlaced.at(x, y), 1 + (x + y) % 2);
}

TEST(PngReader, WhatCannotBeAPictureIsRefusedWithItsReason) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"huge_header.png", "32,768 x 32,767 pixels are more than a picture holds"},
        {"huge_rgba_header.png", "30,000 x 30,000 pixels are more than a picture holds"},
        {"wide_header.png", "65,536 x 1 pixels are more than a picture holds"},
        {"just_too_big.png", "600 x 900 pixels are more than a picture holds"},
        {"truncated.png", "the file ends inside the image"},
        {"not_a_png.png", "not a PNG image"},
        {"index_past_palette.png",
         "2 pixels index colours past the PNG's palette of 4; pixel (3, 0) has index 7"},
        {"palette_too_long.png", "not a readable PNG"},
    };
    for (const auto& c : cases) {
        const std::string error = error_of(c.file);
        // rfind with position 0 can match only at the start, so this demands that the message
        // opens with the path exactly as it was given to the reader.
        EXPECT_EQ(error.rfind(hostile(c.file).string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PngReader, OffPaletteColoursAreCountedListedAndTheAllowedOnesNamed) {
    fmt::RgbaImage image{10, 10, {}};
    for (int i = 0; i < 100; ++i) image.rgba.insert(image.rgba.end(), {0, 0, 0, 0xFF});  // black
    for (uint32_t i = 0; i < 30; ++i) {  // 30 anti-aliased grey pixels
        // The indices run 0, 3, 6 up to 87, so no pixel is painted twice and the count is exactly
        // 30. Index 12 is pixel (2, 1), the fifth one listed.
        uint8_t* p = &image.rgba[(size_t(i) * 3 % 100) * 4];
        // The greys run from 0x30 to 0x4D, each different and none in the palette. Alpha stays at
        // 0xFF from the fill above.
        p[0] = p[1] = p[2] = static_cast<uint8_t>(0x30 + i);
    }
    try {
        fmt::map_colours(image, fmt::picture_colours(2, {1, 0, 15}), "art.png",
                         "2-bit pictures with palette 1 on background 0");
        // Reached only when nothing was thrown; without it a mapping that accepts the greys would
        // pass the test.
        FAIL();
    } catch (const fmt::FormatError& error) {
        // The count covers all 30 pixels, while the list stops after five and ends in dots.
        EXPECT_EQ(std::string(error.what()),
                  "art.png: 30 pixels have colours outside the picture's: (0, 0) #303030, "
                  "(3, 0) #313131, (6, 0) #323232, (9, 0) #333333, (2, 1) #343434, ...; the "
                  "colours of 2-bit pictures with palette 1 on background 0 are #000000 (0), "
                  "#00AA00 (1), #AA0000 (2), #AA5500 (3)");
    }
}

TEST(Manifest, EveryFaultIsReportedWithItsLineAndGoodLinesAreKept) {
    const std::string text =
        "ok ok.png\n"
        "toolongname12 ok.png\n"
        "two ok.png 1\n"
        "\"open ok.png\n"
        "bad\"q ok.png\n"
        "ok ok.png\n"
        "x ok.png 1 70000\n"
        "y ok.png 0 0 squeezed\n"
        "\"a b\" \"my pictures/a #1.png\" 1 2 stored 4  # a comment\r\n"
        "\"\\x1b[2J\" ok.png\n"
        "\n"
        "   # only a comment\n"
        "\"q\\\"t\\\\\" q.png 0 0 auto\n";
    const fmt::Manifest m = fmt::parse_manifest(text, "art/pics.manifest");
    const std::vector<std::string> errors{
        "art/pics.manifest:2: name \"toolongname12\" is longer than 11 characters",
        "art/pics.manifest:3: \"1\" is not understood; expected NAME FILE [X Y] "
        "[stored|packed|auto] [1|2|4]",
        "art/pics.manifest:4: a quoted word without its closing quote",
        "art/pics.manifest:5: a quote inside a word; quote the whole word",
        "art/pics.manifest:6: name \"ok\" is given twice (first at line 1)",
        "art/pics.manifest:7: offsets \"1 70000\" are not two numbers from 0 to 65535",
        "art/pics.manifest:8: \"squeezed\" is not understood; expected NAME FILE [X Y] "
        "[stored|packed|auto] [1|2|4]",
        "art/pics.manifest:10: name \"\\x1b[2J\" holds bytes that are not printable ASCII",
    };
    // Comparing the whole list fixes the order, the number and the exact wording, so one fault too
    // many fails as well.
    EXPECT_EQ(m.errors, errors);
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(m.items[1].name, "a b");
    // The # stands inside quotes and so belongs to the name; the later one on the same line starts
    // the comment.
    EXPECT_EQ(m.items[1].file, "my pictures/a #1.png");
    EXPECT_EQ(m.items[1].x, 1);
    EXPECT_EQ(m.items[1].y, 2);
    EXPECT_EQ(m.items[1].form, fmt::Form::stored);
    EXPECT_EQ(m.items[1].bits_per_pixel, 4);
    EXPECT_EQ(m.items[1].line, 9u);
    // The escapes are undone: the quoted word becomes the four characters q, quote, t and
    // backslash.
    EXPECT_EQ(m.items[2].name, "q\"t\\");
}

TEST(Manifest, QuotedWordsReadBackAsTheyWere) {
    const std::vector<std::string> words{"plain", "two words", "q\"uote",  "back\\slash", "#hash",
                                         "",      "tab\there", "\x01\x7f", "a/b"};
    for (const std::string& word : words) {
        const std::string line = fmt::manifest_word(word) + " " + fmt::manifest_word("f.png");
        const fmt::Manifest m = fmt::parse_manifest(line, "m");
        // A refused line leaves no item, so the name falls back to empty instead of indexing an
        // empty list.
        const std::string name = m.items.empty() ? "" : m.items[0].name;
        // Quoting can write these words, but the parser refuses them as names: the empty one, the
        // one with a tab and the one with control bytes.
        if (word.empty() || word.find_first_of("\t\x01") != std::string::npos) {
            EXPECT_FALSE(m.errors.empty()) << line << ": a name a library cannot hold";
        } else {
            EXPECT_EQ(name, word) << line;
        }
    }
}

}  // namespace
