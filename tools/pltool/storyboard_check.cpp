// SPDX-License-Identifier: MIT
// The storyboard's table applied to a library: every place each picture is
// drawn at, the screen it must stay on, the names that must be there.
#include "tools/pltool/storyboard_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "formats/libfile.h"
#include "formats/manifest.h"
#include "scenes/storyboard.h"

namespace pltool {

namespace fs = std::filesystem;
namespace sb = scenes::storyboard;

namespace {

// Compares a library's pictures with the places where the storyboard draws them and words each
// mismatch as a message. scene_faults finds which of the demonstration's libraries a file stands
// for and passes it to judge_library. That reads the directory and the path files, turns the
// storyboard's table into a list of named placements, and has off_screen judge the pictures found.
// store_name_faults stands apart and judges a single picture for the name panel.
constexpr int screen_width = 320, screen_height = 200;
constexpr uint8_t scene_bits_per_pixel = 2;  // the scenes run in mode 4
// Step numbers index the path words directly, from 0 up to and including last.
constexpr uint16_t path_entries = sb::skater_path.last + 1;

// A template with its '#'s filled, the last '#' the units (as the scenes do).
std::string expand(std::string_view pattern, uint16_t number) {
    // Filling from the right puts the units last: "A##" with 7 becomes "A07". Digits beyond the
    // number of '#' are dropped, and a pattern without '#' comes back unchanged.
    std::string name(pattern);
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] != '#') continue;
        name[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    return name;
}

std::string quoted(const std::string& name) {
    return "\"" + formats::printable_name(name) + "\"";
}

struct Placement {
    sb::Draw draw;
    sb::Place place;
};

// Why a picture drawn so cannot be shown whole; empty when it can.
std::string off_screen(const formats::PictureData& p, const Placement& at) {
    const int w = p.width, h = p.height;
    // Four pixels share a byte and a part-filled byte counts whole: 5 pixels take 2 columns.
    const int byte_columns = (w * scene_bits_per_pixel + 7) / 8;
    // For a scrolled picture the place's row, the height and the width count; its own offsets and
    // the place's x are not looked at. Rows count upwards, so row 150 with a height of 60 reaches
    // row 209 and fails.
    if (at.draw == sb::Draw::scroll) {
        if (at.place.y + h > screen_height)
            return "scrolled in at row " + std::to_string(at.place.y) + " it reaches row " +
                   std::to_string(at.place.y + h - 1) + ", past the top (199)";
        if (w > screen_width)
            return "is " + std::to_string(w) + " pixels wide, wider than the screen (320)";
        return {};
    }
    // The drawing adds in 16 bits: a place or an offset past 32767 lies to the left or below.
    const int place_x = int16_t(at.place.x), place_y = int16_t(at.place.y);
    // The signed sum is what counts, so a negative place can be made good by an offset: 65,532
    // reads as -4, and with an offset of 10 the picture starts at 6.
    const int x = place_x + int16_t(p.x_offset), y = place_y + int16_t(p.y_offset);
    const std::string where =
        "at (" + std::to_string(place_x) + ", " + std::to_string(place_y) + ")" +
        (p.x_offset || p.y_offset ? " with offsets (" + std::to_string(int16_t(p.x_offset)) + ", " +
                                        std::to_string(int16_t(p.y_offset)) + ")"
                                  : std::string());
    if (x < 0 || y < 0) return where + " it starts off the screen";
    if (y + h > screen_height)
        return where + " it reaches row " + std::to_string(y + h - 1) + ", past the top (199)";
    // The left edge is rounded down to its byte column, and the screen has 80 of them. At x 244 a
    // picture 80 pixels wide needs 61 + 20 = 81 columns and is reported as 4 pixels past the edge.
    if ((x >> 2) + byte_columns > screen_width / 4)
        return where + " it runs " + std::to_string(((x >> 2) + byte_columns) * 4 - screen_width) +
               " pixels past the right edge";
    return {};
}

// The two members differ on duplicates: names keeps each terminated entry, first just the earliest
// of a name.
struct Library {
    std::map<std::string, formats::Record> first;  // by name, the entry the program finds
    std::vector<std::string> names;                // in directory order
};

Library read_library(std::span<const uint8_t> bytes) {
    Library library;
    for (const formats::DirectoryEntry& entry : formats::read_directory(bytes).entries) {
        if (!entry.name_terminated) continue;
        library.names.push_back(entry.name);
        // The test comes before read_record, so a later duplicate's record is not read at all.
        if (!library.first.count(entry.name))
            library.first.emplace(entry.name, formats::read_record(bytes, entry.offset));
    }
    return library;
}

// The path file beside the library as the scene reads it: 196 words, what
// the file lacks is 0. Empty when there is no such file.
std::vector<uint16_t> path_file(const fs::path& file) {
    std::error_code error;
    // The error_code form makes a missing file an ordinary false, not an exception.
    if (!fs::is_regular_file(file, error)) return {};
    const std::vector<uint8_t> bytes = formats::read_file(file.string(), 1u << 20);
    std::vector<uint16_t> words(path_entries, 0);
    // Words are low byte first. An odd last byte is ignored, so a file of 5 bytes gives two words
    // and the rest stay 0; bytes beyond the last entry are left out.
    for (size_t n = 0; n < words.size() && 2 * n + 1 < bytes.size(); ++n)
        words[n] = static_cast<uint16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8);
    return words;
}

}  // namespace

std::vector<std::string> store_name_faults(const formats::PictureData& picture) {
    std::vector<std::string> faults;
    const std::string shape = std::to_string(picture.width) + " x " +
                              std::to_string(picture.height) + " at " +
                              std::to_string(picture.bits_per_pixel);
    const uint32_t pixel_bytes =
        formats::data_bytes(picture.width, picture.height, picture.bits_per_pixel);
    const uint32_t saved_bytes = formats::data_bytes(sb::store_name_width, sb::store_name_height,
                                                     sb::store_name_bits_per_pixel);
    // The byte count is compared before the depth. A picture of 72 x 84 at 4 bits also makes 36
    // bytes a row and 3,024 in all, so it passes here and is caught by the depth test below.
    if (pixel_bytes != saved_bytes)
        faults.push_back(
            "the board scene shows a store name only from a record of 3,035 "
            "bytes, 3,024 of them pixels (144 x 84 at 2 bits a pixel); this "
            "picture is " +
            shape + " with " + std::to_string(pixel_bytes) +
            " pixel bytes, so the name panel stays blank");
    else if (picture.bits_per_pixel != sb::store_name_bits_per_pixel)
        faults.push_back(
            "the board scene shows the name's bytes as pixels of 2 bits; this "
            "picture is " +
            shape);
    return faults;
}

std::string scene_library(const std::string& path, const std::string& as) {
    std::string name = as;
    // A given name must match the table exactly. Only the name taken from the path is put in lower
    // case, so DOLLPIC.PL is looked up as "dollpic".
    if (name.empty()) {
        name = fs::path(path).stem().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    for (const std::string_view library : sb::libraries)
        if (library == name) return name;
    return {};
}

// Works in two passes: first it lists each placement of this library's pictures, then it judges
// them in that order. A picture drawn at several places is judged at each until one fails.
SceneJudgement judge_library(const std::string& path, const std::string& name,
                             std::span<const uint8_t> bytes, bool sizes_only) {
    SceneJudgement judgement;
    const Library library = read_library(bytes);
    const fs::path folder = fs::path(path).parent_path();
    const std::vector<uint16_t> xs = path_file(folder / "xccc.dat");
    const std::vector<uint16_t> ys = path_file(folder / "yccc.dat");
    bool path_noted = false;

    // Every place of every picture of this library, in the table's order.
    std::vector<std::pair<std::string, Placement>> places;
    sb::for_each_place([&](const sb::Shown& shown) {
        if (shown.library != name) return;
        uint16_t steps = shown.steps;
        // Here the number of steps follows from another picture's width, one for each started
        // column of 4 pixels: 81 pixels give 21 steps. If that picture is missing the count is 0.
        if (!shown.steps_per_column_of.empty()) {
            const auto carrier = library.first.find(std::string(shown.steps_per_column_of));
            steps = carrier == library.first.end()
                        ? 0
                        : static_cast<uint16_t>((carrier->second.picture.width + 3) / 4);
        }
        sb::for_each_step(shown, steps, [&](uint16_t n, sb::Place place) {
            const std::string picture = expand(shown.pattern, n);
            if (shown.draw != sb::Draw::path) {
                places.push_back({picture, {shown.draw, place}});
            } else if (xs.empty() || ys.empty()) {
                // Without the path, the frame must at least fit the screen.
                places.push_back({picture, {sb::Draw::scroll, {0, 0}}});
                // Only a flag is set here, so the note appears once however many frames lack their
                // path.
                path_noted = true;
            } else {
                // n indexes both lists unchecked, so a path row's step numbers must stay below
                // path_entries.
                places.push_back({picture, {sb::Draw::at, {xs[n], ys[n]}}});
            }
        });
    });
    if (path_noted)
        judgement.notes.push_back(
            "no xccc.dat and yccc.dat beside it: the skater's frames are checked against the "
            "screen's size, not along the path");

    // listed keeps needed free of repeats; faulted ends the judging of a picture after its first
    // fault.
    std::set<std::string> listed, faulted;  // one fault a picture is enough
    for (const auto& [picture, at] : places) {
        // The name is recorded before any judgement, so needed also holds missing and faulty
        // pictures.
        if (listed.insert(picture).second) judgement.needed.push_back(picture);
        if (faulted.count(picture)) continue;
        const auto found = library.first.find(picture);
        if (found == library.first.end()) {
            // Marked before the sizes_only test, so later places of a missing picture are skipped
            // in either mode.
            faulted.insert(picture);
            if (sizes_only) continue;
            std::string text = "picture " + quoted(picture) + " is missing; the scenes load it";
            for (const std::string& other : library.names) {
                const bool same =
                    std::equal(other.begin(), other.end(), picture.begin(), picture.end(),
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); });
                if (same) {
                    // The lookup above is exact, so a name in other letter case counts as missing.
                    // The hint names the first such entry and stops.
                    text += " (" + quoted(other) + " differs only in letter case, which counts)";
                    break;
                }
            }
            judgement.faults.push_back(text);
            continue;
        }
        const formats::Record& record = found->second;
        if (!record.loads) continue;  // reported with every record that cannot load
        const formats::PictureData& p = record.picture;
        // The depth is tested first because off_screen works out its columns for 2 bits a pixel.
        std::string why;
        if (p.bits_per_pixel != scene_bits_per_pixel)
            why = "has " + std::to_string(p.bits_per_pixel) +
                  " bits a pixel; the scenes draw 2 (mode 4)";
        else
            why = off_screen(p, at);
        if (!why.empty()) {
            faulted.insert(picture);
            judgement.faults.push_back("picture " + quoted(picture) + ", " +
                                       std::to_string(p.width) + " x " + std::to_string(p.height) +
                                       ": " + why);
        }
    }
    return judgement;
}

std::vector<std::string> scene_faults(const std::string& path, const std::string& as,
                                      std::span<const uint8_t> bytes) {
    const std::string library = scene_library(path, as);
    if (library.empty()) return {};
    // sizes_only is on, so missing pictures raise nothing here; the judgement's notes and needed
    // names are dropped.
    std::vector<std::string> faults = judge_library(path, library, bytes, true).faults;
    for (std::string& fault : faults) fault = path + ": " + fault;
    return faults;
}

}  // namespace pltool
