// SPDX-License-Identifier: MIT
// pltool pack: PNG images, named on the command line or in manifests, into
// a picture library or a picture file, written whole or not at all.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "formats/libfile.h"
#include "formats/manifest.h"
#include "formats/png_io.h"
#include "tools/pltool/options.h"
#include "tools/pltool/storyboard_check.h"

namespace pltool {

namespace fs = std::filesystem;

namespace {

// Turns command-line words and manifest lines into items, converts each item's PNG to picture
// data, and writes the result as one library or one picture file. pack gathers items through
// parse_item and read_manifest, and picture_of then does the conversion for each. Faults collect
// in one list that throw_all raises at two points, after the arguments and after the images, so a
// run reports several at once. The output is built in memory and written as the last step.
struct Item {
    formats::ManifestItem picture;
    std::string path;   // the PNG image as the host finds it
    std::string where;  // for messages: the argument, or manifest:line
};

uint16_t coordinate(const std::string& text, const std::string& where) {
    char* end = nullptr;
    // strtol stops at the first character it cannot use, so "12a" leaves end on the a and is
    // refused. Empty text needs its own test because end then already stands on the terminator. A
    // number too large for long comes back clamped and fails the range test.
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 0xFFFF)
        throw UsageError(where + ": \"" + text + "\" is not an offset from 0 to 65535");
    return static_cast<uint16_t>(value);
}

formats::Form form_of(const std::string& text, const std::string& where) {
    if (text == "stored") return formats::Form::stored;
    if (text == "packed") return formats::Form::packed;
    // A trailing colon, as in "a.png:DOLL:16:40:", gives an empty fourth field, which counts as
    // auto.
    if (text == "auto" || text.empty()) return formats::Form::automatic;
    throw UsageError(where + ": \"" + text + "\" is not stored, packed or auto");
}

// FILE.png[:NAME[:X:Y[:FORM]]]
Item parse_item(const std::string& arg) {
    // The lower-case copy serves only the search, so .PNG matches too. It has the same length as
    // arg, so positions found in it hold for arg, and the path keeps its letter case.
    std::string lower = arg;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The last ".png:" ends the path, so colons earlier in the path stay part of it. Without a
    // match the whole argument is the path.
    size_t end = lower.rfind(".png:");
    end = end == std::string::npos ? arg.size() : end + 4;
    Item item{{}, arg.substr(0, end), "\"" + arg + "\""};
    item.picture.file = item.path;
    std::vector<std::string> fields;
    // at stands on the colon before a field. With "a.png:DOLL:16:40" it starts at 5 and the fields
    // are DOLL, 16 and 40.
    for (size_t at = end; at < arg.size();) {
        const size_t next = std::min(arg.find(':', at + 1), arg.size());
        fields.push_back(arg.substr(at + 1, next - at - 1));
        at = next;
    }
    // Two fields would be an X without its Y.
    if (fields.size() == 2 || fields.size() > 4)
        throw UsageError(item.where + ": expected FILE.png[:NAME[:X:Y[:FORM]]]");
    // An empty name falls back to the file's stem, so "art/doll.png::4:8" sets offsets and is
    // still named doll.
    item.picture.name =
        !fields.empty() && !fields[0].empty() ? fields[0] : fs::path(item.path).stem().string();
    if (fields.size() >= 3) {
        item.picture.x = coordinate(fields[1], item.where);
        item.picture.y = coordinate(fields[2], item.where);
    }
    if (fields.size() == 4) item.picture.form = form_of(fields[3], item.where);
    return item;
}

// Every item of a manifest; every fault of it goes to errors.
std::vector<Item> read_manifest(const std::string& path, std::vector<std::string>& errors) {
    std::vector<uint8_t> bytes;
    try {
        bytes = formats::read_file(path, 1u << 20);
    } catch (const formats::FormatError& error) {
        // An unreadable manifest becomes one entry in the list, so pack still goes through the
        // remaining arguments.
        errors.push_back(std::string(error.what()) + " (a manifest)");
        return {};
    }
    const formats::Manifest manifest = formats::parse_manifest(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
    // Items are returned even when the manifest has faults; pack stops on the list before it opens
    // an image.
    errors.insert(errors.end(), manifest.errors.begin(), manifest.errors.end());
    const fs::path folder = fs::path(path).parent_path();
    std::vector<Item> items;
    for (const formats::ManifestItem& picture : manifest.items) {
        const fs::path file(picture.file);
        // A relative name is taken from the manifest's folder, not the working directory: doll.png
        // in art/list.txt means art/doll.png.
        items.push_back({picture, file.is_absolute() ? file.string() : (folder / file).string(),
                         path + ":" + std::to_string(picture.line)});
    }
    return items;
}

// An item's own depth wins and 0 means the command's option. The colours must be chosen for that
// same depth, since map_colours and picture_from_image both work from it.
formats::PictureData picture_of(const Item& item, const Options& options) {
    const uint8_t bpp =
        item.picture.bits_per_pixel ? item.picture.bits_per_pixel : options.bits_per_pixel;
    const std::vector<formats::Rgb> colours = formats::picture_colours(bpp, options.colours);
    const formats::RgbaImage rgba = formats::read_png(item.path);
    const formats::Image image =
        formats::map_colours(rgba, colours, item.path, colours_text(bpp, options.colours));
    try {
        return formats::picture_from_image(image, bpp, item.picture.x, item.picture.y);
    } catch (const formats::FormatError& error) {
        throw formats::FormatError(item.path + ": " + error.what());
    }
}

// Does nothing on an empty list, so it can stand after each stage. The first message goes without
// the "pltool: " prefix that the later ones get here.
void throw_all(const std::vector<std::string>& errors) {
    if (errors.empty()) return;
    std::string text;
    for (size_t i = 0; i < errors.size(); ++i) text += (i ? "\npltool: " : "") + errors[i];
    throw UsageError(text);
}

}  // namespace

int pack(const Options& options) {
    const bool picture_file = !options.picture_file.empty();
    const std::string out = picture_file            ? options.picture_file
                            : options.words.empty() ? std::string()
                                                    : options.words[0];
    // With a picture file the output name comes from its option and every word is an item;
    // otherwise word 0 is the output.
    const size_t first_item = picture_file ? 0 : 1;
    if (out.empty() || options.words.size() <= first_item)
        throw UsageError("pack needs OUT.pl and at least one item; see pltool pack --help");
    if (picture_file && options.words.size() != 1)
        throw UsageError("pack --picture OUT.pic takes one image: FILE.png[:NAME[:X:Y]]");

    std::vector<std::string> errors;
    std::vector<Item> items;
    std::vector<std::string> inputs;
    for (size_t i = first_item; i < options.words.size(); ++i) {
        const std::string& arg = options.words[i];
        // A lone "@" has no manifest name after it and is parsed as an item.
        if (arg.size() > 1 && arg[0] == '@') {
            inputs.push_back(arg.substr(1));
            for (Item& item : read_manifest(arg.substr(1), errors))
                items.push_back(std::move(item));
        } else {
            items.push_back(parse_item(arg));
        }
    }
    // The manifests are already in inputs, so check_output sees every file the run reads, before
    // any PNG is decoded.
    for (const Item& item : items) inputs.push_back(item.path);
    check_output(out, inputs, OutputKind::library_or_picture, false, options.force);
    throw_all(errors);

    std::vector<formats::LibraryItem> pictures;
    for (const Item& item : items) {
        // Catching for each picture lets the rest be tried. A failed one leaves pictures shorter
        // than items, so the throw_all below must come before the two are used side by side.
        try {
            pictures.push_back({item.picture.name, picture_of(item, options), item.picture.form});
        } catch (const std::exception& error) {
            errors.push_back(error.what());
        }
    }
    throw_all(errors);

    std::vector<uint8_t> bytes;
    if (picture_file) {
        // Only an explicit packed is refused. auto passes, because picture_file takes the picture
        // data without a form.
        if (items[0].picture.form == formats::Form::packed)
            throw UsageError(items[0].where + ": a picture file holds a stored picture");
        bytes = formats::picture_file(pictures[0].picture);
        for (const std::string& note : store_name_faults(pictures[0].picture))
            std::cerr << "pltool: warning: " << out << ": " << note << "\n";
    } else {
        try {
            bytes = formats::build_library(pictures);
        } catch (const formats::FormatError& error) {
            throw formats::FormatError(out + ": " + error.what());
        }
        // With an empty second argument the library is recognised by the output file's own name.
        // These are warnings, and the file is still written.
        for (const std::string& note : scene_faults(out, "", bytes))
            std::cerr << "pltool: warning: " << note << "\n";
    }
    formats::write_file(out, bytes);
    return 0;
}

}  // namespace pltool
