// SPDX-License-Identifier: MIT
// The picture sizes in the storyboard (data/README.md) are those of the
// built libraries: the table there is made from them by this test, run with
// TINSEL_REFRESH_STORYBOARD=1 (tools/artgen/make_docs.sh does so), and
// checked against them by it otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scenes/storyboard.h"
#include "tests/data/scene_run.h"

namespace {

// Gathers runs of numbered pictures into rows of a Markdown table and holds that text against the
// part of the readme between two marker lines. The row builder walks the libraries in storyboard
// order and reads each picture's size from its record. The test finds both markers first, so a
// refresh too needs them in the readme; it then either writes the new rows between them or
// compares.
constexpr std::string_view table_start = "<!-- picture sizes: made from the built libraries -->";
constexpr std::string_view table_end = "<!-- end of the picture sizes -->";

// One row a picture, or one for a run of numbered pictures of one size:
// | library | `skr000` ... `skr195` | 24 x 33 |
std::string sizes_table() {
    std::string out = "| Library | Pictures | Width x height |\n|---|---|---|\n";
    for (std::string_view lib : scenes::storyboard::libraries) {
        std::span<const uint8_t> bytes;
        for (const auto& f : data::builtin_files())
            if (f.name == std::string(lib) + ".pl") bytes = f.bytes;
        // The row being gathered; an empty `first` means none is open.
        struct Run {
            std::string stem, first, last;
            int number = -1, digits = 0;
            uint16_t w = 0, h = 0;
        } run;
        auto flush = [&] {
            if (run.first.empty()) return;
            out += "| " + std::string(lib) + " | `" + run.first + "`";
            if (run.last != run.first) out += " … `" + run.last + "`";
            out += " | " + std::to_string(run.w) + " x " + std::to_string(run.h) + " |\n";
        };
        for (const auto& entry : formats::read_directory(bytes).entries) {
            const auto pic = formats::read_record(bytes, entry.offset).picture;
            const std::string& name = entry.name;
            // For skr000 the cut is 3: stem skr, digits 000, number 0. A name all of digits gives
            // npos + 1, which wraps to 0 and leaves the stem empty.
            size_t cut = name.find_last_not_of("0123456789") + 1;
            std::string stem = name.substr(0, cut), digits = name.substr(cut);
            int number = digits.empty() ? -1 : std::stoi(digits);
            // Equal digit counts let 009 go on to 010 but start a new row between 9 and 10.
            bool continues = !digits.empty() && stem == run.stem &&
                             int(digits.size()) == run.digits && number == run.number + 1 &&
                             pic.width == run.w && pic.height == run.h;
            if (continues) {
                run.last = name, run.number = number;
                continue;
            }
            flush();
            run = {stem, name, name, number, int(digits.size()), pic.width, pic.height};
        }
        // The last run has no successor to close it.
        flush();
    }
    return out;
}

TEST(Storyboard, PictureSizesAreThoseOfTheBuiltLibraries) {
    const std::filesystem::path readme =
        std::filesystem::path(TINSEL_SOURCE_DIR) / "data/README.md";
    std::ifstream in(readme);
    std::stringstream text;
    text << in.rdbuf();
    std::string doc = text.str();
    const size_t start = doc.find(table_start), end = doc.find(table_end);
    ASSERT_NE(start, std::string::npos) << readme << " has no picture size table";
    ASSERT_NE(end, std::string::npos) << readme << " has no end to its picture size table";
    // The 1 steps over the newline after the marker, so the slice begins with the table's header
    // row.
    const size_t body = start + table_start.size() + 1;
    const std::string want = sizes_table();
    // Being set is enough, even to an empty value.
    if (std::getenv("TINSEL_REFRESH_STORYBOARD")) {
        doc.replace(body, end - body, want);
        std::ofstream(readme) << doc;
        return;
    }
    EXPECT_EQ(doc.substr(body, end - body), want)
        << "refresh with: TINSEL_REFRESH_STORYBOARD=1 tests/test_data --gtest_filter=Storyboard.*";
}

}  // namespace
