// SPDX-License-Identifier: MIT
// The host-side format code: the packer, records, libraries, picture files,
// colours and PNG images.
#include "formats/libformat.h"

#include <gtest/gtest.h>

#include <random>

#include "formats/libfile.h"
#include "formats/png_io.h"

namespace fmt = formats;
using Bytes = std::vector<uint8_t>;

namespace {

// Checks the format code against bytes worked out by hand and by taking data there and back. Small
// helpers make byte runs and test pictures, which then go through the packer, the record forms,
// whole libraries and single picture files. Malformed input is tried as well: the stream and
// record readers are expected to give a picture of full size, while the builders and the picture
// file reader must throw. The PNG tests go through files in the test's temporary directory and
// compare pixels after reading them back.
Bytes repeat(size_t n, uint8_t value) {
    return Bytes(n, value);
}
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A stream opens with its escape byte. After that a byte stands for itself, escape, count, value
// is a run of 1 to 255, and escape, 0, count low, count high, value is a longer one. The escape
// byte as data must be written as a run even when single, which takes three bytes. 300 is 0x012C,
// hence 2C 01; 70000 is 65,535 and 4465, which is 0x1171, hence 71 11. For 256 equal bytes a short
// run and a literal take 4 bytes where a long run takes 5.
TEST(PackStream, CodesTheEscapeByteAndRunsAsTheFormatSays) {
    struct Case {
        const char* what;
        Bytes data;
        uint8_t escape;
        Bytes stream;
    } cases[] = {
        {"escape byte as data, then a short run",
         {0x41, 0x07, 0x07, 0x07},
         0x41,
         {0x41, 0x41, 0x01, 0x41, 0x41, 0x03, 0x07}},
        {"300-byte run", repeat(300, 0x55), 0x00, {0x00, 0x00, 0x00, 0x2C, 0x01, 0x55}},
        {"runs of one and two stay literal", {1, 2, 2, 3, 3, 3}, 0xEE, {0xEE, 1, 2, 2, 0xEE, 3, 3}},
        {"a run of 256 is a short run and a literal",
         repeat(256, 9),
         0xEE,
         {0xEE, 0xEE, 255, 9, 9}},
        {"a long run of the escape byte", repeat(1000, 0xEE), 0xEE, {0xEE, 0xEE, 0, 0xE8, 3, 0xEE}},
        {"runs above 65,535 are split",
         repeat(70000, 4),
         0,
         {0, 0, 0, 0xFF, 0xFF, 4, 0, 0, 0x71, 0x11, 4}},
        {"nothing", {}, 0x12, {0x12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fmt::pack_stream(c.data, c.escape), c.stream);
        // The stream does not hold its unpacked length, so the caller must give it.
        EXPECT_EQ(fmt::unpack_stream(c.stream, c.data.size()), c.data);
    }
}

// A run is written only once its token is complete. In the first case E0 is the escape, E0 0 0 0
// 33 a long run of count 0, and 7 a literal, so 7 comes first and the second byte stays 0.
TEST(PackStream, UnpackingFollowsTheLoadersSafeRules) {
    struct Case {
        const char* what;
        Bytes stream;
        // The exact length of the result: longer output is cut to it, shorter output is filled up
        // with zeros.
        size_t size;
        Bytes data;
    } cases[] = {
        {"a long run of count 0 writes nothing", {0xE0, 0xE0, 0, 0, 0, 0x33, 7}, 2, {7, 0}},
        {"more than the picture's data: stops at its end", {0, 5, 6, 7, 8}, 2, {5, 6}},
        {"fewer: the rest stays 0", {0, 0, 3, 9}, 5, {9, 9, 9, 0, 0}},
        {"a run cut after its count writes nothing", {0, 5, 0, 4}, 3, {5, 0, 0}},
        {"a long run cut in its count writes nothing", {0, 5, 0, 0, 4}, 3, {5, 0, 0}},
        {"an escape byte alone at the end writes nothing", {0, 5, 0}, 2, {5, 0}},
        {"an empty stream", {}, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fmt::unpack_stream(c.stream, c.size), c.data);
    }
}

TEST(PackStream, TheChosenEscapeCostsLeastAndUnpacksInPlace) {
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<Bytes> samples;
    Bytes noise(3000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    samples.push_back(noise);
    Bytes every_value;  // each byte value once, in short runs: every escape costs something
    for (int round = 0; round < 4; ++round)
        for (int v = 0; v < 256; ++v) every_value.push_back(static_cast<uint8_t>(v));
    // The four rounds make 1024 bytes without equal neighbours. Whichever escape is taken occurs
    // four times at 3 bytes instead of 1, so the stream is 1 + 1024 + 8 = 1033 bytes, longer than
    // the data.
    samples.push_back(every_value);
    Bytes picture;  // a picture-like mixture of long runs and detail
    for (int row = 0; row < 50; ++row) {
        picture.insert(picture.end(), 30, 0x00);
        for (int i = 0; i < 10; ++i) picture.push_back(static_cast<uint8_t>(random() & 0x1F));
        picture.insert(picture.end(), 40, 0xFF);
    }
    samples.push_back(picture);
    samples.push_back(concat({repeat(40, 0), {0}, repeat(40, 1)}));

    for (const Bytes& data : samples) {
        const Bytes best = fmt::pack_stream(data);
        EXPECT_EQ(fmt::unpack_stream(best, data.size()), data);
        // All 256 escapes are tried. One may give a shorter stream than the chosen one only if
        // that stream cannot be unpacked in place; a tie in size is allowed.
        for (int e = 0; e < 256; ++e) {
            const Bytes other = fmt::pack_stream(data, static_cast<uint8_t>(e));
            if (other.size() < best.size()) {
                EXPECT_FALSE(fmt::unpacks_in_place(other, data.size()));
            }
        }
        // A stream longer than its data, as for the sample of every byte value, is not required to
        // unpack in place.
        if (best.size() <= data.size()) {
            EXPECT_TRUE(fmt::unpacks_in_place(best, data.size()));
        }
    }
}

TEST(PackStream, InPlaceNeedsTheWritesNeverToOvertakeTheReads) {
    // Ten bytes of 5, then the escape byte as data: the run's writes reach the
    // last token before it is read.
    const Bytes overtaking{0xE0, 0xE0, 10, 5, 0xE0, 1, 0xE0};
    // The stream itself is valid: with a separate output it gives all 11 bytes. Only sharing one
    // buffer spoils it. With its 7 bytes at the end of 11, the last token lies at 8 to 10, and the
    // run writes 0 to 9 before that token is read.
    EXPECT_EQ(fmt::unpack_stream(overtaking, 11), concat({repeat(10, 5), {0xE0}}));
    EXPECT_FALSE(fmt::unpacks_in_place(overtaking, 11));
    // The same tokens in the other order: the single byte goes to place 0, and the long run is
    // read whole before it writes anything.
    EXPECT_TRUE(fmt::unpacks_in_place(Bytes{0xE0, 0xE0, 1, 0xE0, 0xE0, 10, 5}, 11));
    EXPECT_FALSE(fmt::unpacks_in_place(Bytes{0xE0, 0xE0, 10, 5}, 11));  // fewer bytes
}

// Each row starts on a new byte and its spare low bits are 0. At 2 bits a pixel the top row 0, 1,
// 2 is 00 01 10 00, or 0x18, and comes after the bottom row's 0xFC. At 4 bits three pixels take a
// byte and a half, so the row fills two bytes.
TEST(Pictures, RowsAreStoredBottomFirstAndPackedFromTheTopBits) {
    struct Case {
        uint8_t bpp;
        uint32_t width;
        Bytes data;  // for the image rows {0,1,2,...} (top) and {max...} (bottom)
    } cases[] = {
        {1, 3, {0xE0, 0x40}},  // bottom row 1,1,1; top row 0,1,0
        {2, 3, {0xFC, 0x18}},  // bottom 3,3,3; top 0,1,2
        {4, 3, {0xFF, 0xF0, 0x01, 0x20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.bpp));
        const uint8_t max = static_cast<uint8_t>((1 << c.bpp) - 1);
        fmt::Image image{c.width, 2, {}};
        // The top row goes in first, as an image holds its rows from the top; the mask keeps the
        // values within the depth.
        for (uint32_t x = 0; x < c.width; ++x)
            image.values.push_back(static_cast<uint8_t>(x & max));
        for (uint32_t x = 0; x < c.width; ++x) image.values.push_back(max);
        const fmt::PictureData picture = fmt::picture_from_image(image, c.bpp, 3, 4);
        EXPECT_EQ(picture.data, c.data);
        EXPECT_EQ(picture.x_offset, 3);
        EXPECT_EQ(picture.y_offset, 4);
        EXPECT_EQ(fmt::image_from_picture(picture).values, image.values);
    }
    // The value 4 needs three bits, so it must be refused at 2 bits a pixel, not cut down to 0.
    EXPECT_THROW(fmt::picture_from_image({1, 1, {4}}, 2), fmt::FormatError);
}

// The value changes every 7 pixels across and on each line, which gives a picture with more detail
// than the bands below.
fmt::PictureData striped(uint16_t width, uint16_t height, uint8_t bpp) {
    fmt::Image image{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.values.push_back(static_cast<uint8_t>(((x / 7) ^ y) & ((1 << bpp) - 1)));
    return fmt::picture_from_image(image, bpp);
}

// Each line has one value, which changes every 5 lines. At width 45 and 2 bits a pixel a line is
// 12 bytes; the last holds one pixel and padding, so a line of value 1 is eleven bytes 0x55 and
// one 0x40.
fmt::PictureData banded(uint16_t width, uint16_t height, uint8_t bpp) {
    fmt::Image image{width, height, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.values.push_back(static_cast<uint8_t>((y / 5) & ((1 << bpp) - 1)));
    return fmt::picture_from_image(image, bpp);
}

TEST(Records, StoredAndPackedRecordsLoadTheSamePicture) {
    const fmt::PictureData picture = banded(45, 20, 2);
    const Bytes stored = fmt::make_record(picture, fmt::Form::stored);
    const Bytes packed = fmt::make_record(picture, fmt::Form::packed);
    // The header is 11 bytes, and the size word, low byte first, counts the whole record with it.
    EXPECT_EQ(stored.size(), 11 + picture.data.size());
    EXPECT_EQ(stored[0] | stored[1] << 8, int(stored.size()));
    // Byte 10 of a stored record is the bits a pixel. In a packed one 0xFF stands there as a mark
    // and the depth moves on to byte 11.
    EXPECT_EQ(packed[10], 0xFF);
    EXPECT_EQ(packed[11], 2);
    EXPECT_EQ(packed[0] | packed[1] << 8, int(packed.size()));
    for (const Bytes* record : {&stored, &packed}) {
        const fmt::Record read = fmt::read_record(*record, 0);
        EXPECT_TRUE(read.loads);
        EXPECT_TRUE(read.problems.empty());
        EXPECT_EQ(read.picture, picture);
    }
}

TEST(Records, AStoredRecordIsReadByItsSizeWord) {
    // 8 x 4 at 2 bits a pixel needs 8 pixel bytes; the size word holds 3.
    const Bytes record{14, 0, 8, 0, 4, 0, 0, 0, 0, 0, 2, 0x11, 0x22, 0x33, 0x44, 0x55};
    const fmt::Record read = fmt::read_record(record, 0);
    EXPECT_TRUE(read.loads);
    EXPECT_EQ(read.picture.data, (Bytes{0x11, 0x22, 0x33, 0, 0, 0, 0, 0}));
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_NE(read.problems[0].find("the size word holds 3"), std::string::npos);
}

TEST(Records, AutomaticFormPacksOnlyWhenItPays) {
    // The 64 x 64 pixels become 1024 bytes of 0x55, which a single long run can hold.
    const fmt::PictureData flat = fmt::picture_from_image({64, 64, Bytes(64 * 64, 1)}, 2);
    EXPECT_EQ(fmt::make_record(flat, fmt::Form::automatic)[10], 0xFF);
    fmt::Image noisy{16, 16, {}};
    std::mt19937 random(3);
    for (int i = 0; i < 256; ++i) noisy.values.push_back(static_cast<uint8_t>(random() & 3));
    const fmt::PictureData detail = fmt::picture_from_image(noisy, 2);
    EXPECT_EQ(fmt::make_record(detail, fmt::Form::automatic),
              fmt::make_record(detail, fmt::Form::stored));
}

TEST(Libraries, DirectoryEntriesPointAtTheRecordsInOrder) {
    // Pictures of different size, depth and form make the records unequal in length, so an offset
    // reckoned from a fixed record size would fail.
    const fmt::PictureData a = striped(8, 2, 2), b = banded(40, 40, 4);
    const std::vector<fmt::LibraryItem> items{{"one", a, fmt::Form::stored},
                                              {"Two", b, fmt::Form::packed},
                                              {"two", a, fmt::Form::automatic}};
    const Bytes file = fmt::build_library(items);
    EXPECT_EQ(file[0] | file[1] << 8, 64);  // three entries and a whole terminating one
    const fmt::Directory dir = fmt::read_directory(file);
    EXPECT_TRUE(dir.terminated);
    EXPECT_TRUE(dir.problems.empty());
    ASSERT_EQ(dir.entries.size(), 3u);
    // The 2 bytes of the directory's size word and its 64 bytes of entries come before the first
    // record.
    EXPECT_EQ(dir.entries[0].offset, 66u);
    // "Two" and "two" differ only in case and are accepted as two names.
    EXPECT_EQ(dir.entries[1].name, "Two");
    for (size_t i = 0; i < 3; ++i) {
        const fmt::Record record = fmt::read_record(file, dir.entries[i].offset);
        EXPECT_EQ(record.picture, items[i].picture);
        if (i + 1 < 3) {
            // The records lie end to end with no gap, each entry pointing just past the record
            // before.
            EXPECT_EQ(dir.entries[i].offset + record.file_bytes, dir.entries[i + 1].offset);
        }
    }
    EXPECT_EQ(fmt::build_library(items), file);  // reproducible
}

TEST(Libraries, BadNamesAndTooManyPicturesAreRefused) {
    const fmt::PictureData p = striped(4, 1, 2);
    // A name must have 1 to 11 characters, none of them a control character, and be used once. The
    // name with a NUL in it is built with its length, or the string would end at the NUL and be
    // the plain name "nul".
    const std::vector<std::vector<fmt::LibraryItem>> bad{
        {{"twelve_chars", p}},
        {{"", p}},
        {{"same", p}, {"same", p}},
        {{std::string("nul\0in", 6), p}},
        {{"esc\x1b[2J", p}},
        {{"line\nbreak", p}},
        std::vector<fmt::LibraryItem>(256, {"x", p}),
    };
    for (const auto& items : bad) EXPECT_THROW(fmt::build_library(items), fmt::FormatError);
    std::vector<fmt::LibraryItem> full;
    // 255 pictures are accepted, each under its own name since a repeated one is refused.
    for (int i = 0; i < 255; ++i) full.push_back({"p" + std::to_string(i), p});
    EXPECT_EQ(fmt::read_directory(fmt::build_library(full)).entries.size(), 255u);
    EXPECT_NO_THROW(fmt::build_library(std::vector<fmt::LibraryItem>{{"elevenchars", p}}));
}

TEST(PictureFiles, TheStoreNameRecordHasItsKnownHeader) {
    const fmt::PictureData name = striped(144, 84, 2);
    const Bytes file = fmt::picture_file(name);
    // 144 pixels at 2 bits are 36 bytes a row; 84 rows make 3024, and the 11 header bytes bring it
    // to 3035, which is 0x0BDB, the DB 0B of the header.
    ASSERT_EQ(file.size(), 3035u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 11),
              (Bytes{0xDB, 0x0B, 0x90, 0x00, 0x54, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}));
    EXPECT_EQ(fmt::read_picture_file(file), name);
    Bytes cut = file;
    // One byte short makes the file disagree with its size word. A packed record is refused as
    // well: a picture file must hold the stored form.
    cut.pop_back();
    EXPECT_THROW(fmt::read_picture_file(cut), fmt::FormatError);
    EXPECT_THROW(fmt::read_picture_file(fmt::make_record(name, fmt::Form::packed)),
                 fmt::FormatError);
}

TEST(Colours, PixelValuesShowTheColoursOfTheirMode) {
    const auto rgbi = fmt::rgbi_colours();
    // Colour 6 is brown on an RGBI monitor: its green is halved, where the plain bits would give
    // dark yellow.
    EXPECT_EQ(rgbi[6], (fmt::Rgb{0xAA, 0x55, 0x00}));
    EXPECT_EQ(rgbi[9], (fmt::Rgb{0x55, 0x55, 0xFF}));
    EXPECT_EQ(rgbi[15], (fmt::Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(fmt::picture_colours(2, {}),
              (std::vector<fmt::Rgb>{
                  {0, 0, 0}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0xFF}}));
    // These settings turn pixel value 0 from black to blue and value 3 from white to brown.
    EXPECT_EQ(fmt::picture_colours(2, {1, 1, 15})[0], (fmt::Rgb{0, 0, 0xAA}));
    EXPECT_EQ(fmt::picture_colours(2, {1, 1, 15})[3], rgbi[6]);
    // At 1 bit a pixel the third number, 12, is the colour of the set pixels.
    EXPECT_EQ(fmt::picture_colours(1, {5, 0, 12})[1], rgbi[12]);
    EXPECT_EQ(fmt::picture_colours(4, {}).size(), 16u);
    EXPECT_THROW(fmt::picture_colours(2, {6, 0, 15}), fmt::FormatError);
}

TEST(Png, ImagesComeBackByColourAndStrangersAreNamed) {
    const fmt::Image image{5, 3, {0, 1, 2, 3, 0, 3, 2, 1, 0, 1, 2, 2, 2, 2, 3}};
    const auto colours = fmt::picture_colours(2, {});
    const std::string path = ::testing::TempDir() + "/libformat_test.png";
    fmt::write_png(path, image, colours);
    const fmt::RgbaImage rgba = fmt::read_png(path);
    EXPECT_EQ(fmt::map_colours(rgba, colours, path).values, image.values);
    EXPECT_EQ(fmt::encode_png(image, colours), fmt::read_file(path));

    fmt::RgbaImage odd = rgba;
    // Rows are 5 pixels wide, so pixel (4, 2) is number 14, at 4 bytes each; the + 1 picks its
    // green. It was white, so the colour becomes FF12FF, as the message must say.
    odd.rgba[4 * (2 * 5 + 4) + 1] = 0x12;  // pixel (4, 2)
    try {
        fmt::map_colours(odd, colours, "art.png");
        FAIL() << "a colour outside the palette was accepted";
    } catch (const fmt::FormatError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("art.png: 1 pixel has a colour outside the picture's: (4, 2) #FF12FF"),
                  std::string::npos)
            << error.what();
    }
    // The + 3 picks alpha. The colour is still outside the palette, but a pixel with alpha 0 is
    // not matched by colour.
    odd.rgba[4 * (2 * 5 + 4) + 3] = 0;  // transparent: value 0
    EXPECT_EQ(fmt::map_colours(odd, colours, "art.png").values[14], 0);
}

// The one writer takes RGB, RGBA and indexed rows; indexed rows are stored
// in the fewest bits that hold the palette, odd widths included.
TEST(Png, EveryPixelFormatReadsBack) {
    // The odd widths leave the last byte of a packed row part filled: 9 pixels at 1 bit take two
    // bytes, 7 at 2 bits take 14 bits, 5 at 4 bits take two and a half bytes.
    struct Case {
        const char* name;
        uint32_t width, height;
        fmt::PngPixels pixels;
        size_t colours;  // indexed: the palette's size
    };
    const Case cases[] = {
        {"rgb", 3, 2, fmt::PngPixels::rgb, 0},
        {"rgba", 2, 3, fmt::PngPixels::rgba, 0},
        {"1 bit", 9, 2, fmt::PngPixels::indexed, 2},
        {"2 bits", 7, 3, fmt::PngPixels::indexed, 4},
        {"4 bits", 5, 3, fmt::PngPixels::indexed, 16},
        {"8 bits", 17, 1, fmt::PngPixels::indexed, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t pixels = size_t(c.width) * c.height;
        std::vector<fmt::Rgb> palette;
        // Red is the entry's own number, so no two entries are alike and a wrong index shows in
        // the pixels read back.
        for (size_t i = 0; i < c.colours; ++i)
            palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
        Bytes data, expected_rgba;
        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t v = uint8_t(i * 37 + 11);
            if (c.pixels == fmt::PngPixels::indexed) {
                // The step of 5 mixes the order of the indices: with 4 colours they run 1, 2, 3,
                // 0.
                const fmt::Rgb& colour = palette[(i * 5 + 1) % c.colours];
                // The caller hands over one byte a pixel at each palette size; packing into fewer
                // bits is the writer's work.
                data.push_back(uint8_t((i * 5 + 1) % c.colours));
                expected_rgba.insert(expected_rgba.end(), {colour.r, colour.g, colour.b, 255});
                continue;
            }
            // Only RGBA input has its own alpha; the reader gives four bytes a pixel in each case,
            // so the others must come back as 255.
            const uint8_t alpha = c.pixels == fmt::PngPixels::rgba ? uint8_t(255 - v) : 255;
            data.insert(data.end(), {v, uint8_t(v + 1), uint8_t(v + 2)});
            if (c.pixels == fmt::PngPixels::rgba) data.push_back(alpha);
            expected_rgba.insert(expected_rgba.end(), {v, uint8_t(v + 1), uint8_t(v + 2), alpha});
        }
        const std::string path = ::testing::TempDir() + "/libformat_formats.png";
        fmt::write_file(path, fmt::encode_png({c.width, c.height, c.pixels, data, palette}));
        const fmt::RgbaImage back = fmt::read_png(path);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.rgba, expected_rgba);
    }
}

TEST(Png, ImagesTheWriterCannotTake) {
    // Four bytes suit 2 x 2 indexed pixels, so there the missing palette is the only fault, but
    // they are two short of the 6 that 2 x 1 RGB pixels need.
    const Bytes four(4, 0);
    const std::vector<fmt::Rgb> two = {{0, 0, 0}, {1, 1, 1}};
    // With two colours the highest index is 1, so the 2 has no entry.
    const Bytes value_two = {0, 1, 2, 1};
    const struct Case {
        const char* name;
        fmt::PngImage image;
    } cases[] = {
        {"no pixels", {0, 4, fmt::PngPixels::indexed, {}, two}},
        {"too few bytes", {2, 1, fmt::PngPixels::rgb, four, {}}},
        {"no palette", {2, 2, fmt::PngPixels::indexed, four, {}}},
        {"a value past the palette", {2, 2, fmt::PngPixels::indexed, value_two, two}},
    };
    for (const Case& c : cases) EXPECT_THROW(fmt::encode_png(c.image), fmt::FormatError) << c.name;
}

}  // namespace
