// pltool pack: PNG images, named on the command line or in manifests, into
// a picture library or a picture file.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "formats/libfile.h"
#include "formats/png_io.h"
#include "tools/pltool/options.h"

namespace pltool {

namespace fmt = formats;
namespace fs = std::filesystem;

namespace {

struct Item {
    std::string file;  // the PNG image
    std::string name;
    uint16_t x = 0, y = 0;
    fmt::Form form = fmt::Form::automatic;
    std::string where;  // for messages: the argument, or manifest:line
};

uint16_t coordinate(const std::string& text, const std::string& where) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 0xFFFF)
        throw UsageError(where + ": \"" + text + "\" is not an offset from 0 to 65535");
    return static_cast<uint16_t>(value);
}

fmt::Form form_of(const std::string& text, const std::string& where) {
    if (text == "stored") return fmt::Form::stored;
    if (text == "packed") return fmt::Form::packed;
    if (text == "auto" || text.empty()) return fmt::Form::automatic;
    throw UsageError(where + ": \"" + text + "\" is not stored, packed or auto");
}

std::string base_name(const std::string& file) {
    return fs::path(file).stem().string();
}

// FILE.png[:NAME[:X:Y[:FORM]]]
Item parse_item(const std::string& arg) {
    std::string lower = arg;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t end = lower.rfind(".png:");
    end = end == std::string::npos ? arg.size() : end + 4;
    Item item{arg.substr(0, end), {}, 0, 0, fmt::Form::automatic, "\"" + arg + "\""};
    std::vector<std::string> fields;
    for (size_t at = end; at < arg.size();) {
        const size_t next = std::min(arg.find(':', at + 1), arg.size());
        fields.push_back(arg.substr(at + 1, next - at - 1));
        at = next;
    }
    if (fields.size() == 2 || fields.size() > 4)
        throw UsageError(item.where + ": expected FILE.png[:NAME[:X:Y[:FORM]]]");
    item.name = !fields.empty() && !fields[0].empty() ? fields[0] : base_name(item.file);
    if (fields.size() >= 3) {
        item.x = coordinate(fields[1], item.where);
        item.y = coordinate(fields[2], item.where);
    }
    if (fields.size() == 4) item.form = form_of(fields[3], item.where);
    return item;
}

// NAME FILE.png [X Y] [stored|packed|auto], '#' comments.
std::vector<Item> parse_manifest(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw UsageError(path + ": cannot open the manifest");
    const fs::path folder = fs::path(path).parent_path();
    std::vector<Item> items;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words),
                                   std::istream_iterator<std::string>()};
        if (w.empty()) continue;
        const std::string where = path + ":" + std::to_string(number);
        if (w.size() < 2 || w.size() > 5)
            throw UsageError(where + ": expected NAME FILE.png [X Y] [stored|packed|auto]");
        Item item{(folder / w[1]).string(), w[0], 0, 0, fmt::Form::automatic, where};
        size_t next = 2;
        if (w.size() >= 4) {
            item.x = coordinate(w[2], where);
            item.y = coordinate(w[3], where);
            next = 4;
        }
        if (next < w.size()) item.form = form_of(w[next++], where);
        if (next != w.size())
            throw UsageError(where + ": expected NAME FILE.png [X Y] [stored|packed|auto]");
        items.push_back(item);
    }
    return items;
}

fmt::PictureData picture_of(const Item& item, const Options& options) {
    const std::vector<fmt::Rgb> colours =
        fmt::picture_colours(options.bits_per_pixel, options.colours);
    const fmt::RgbaImage rgba = fmt::read_png(item.file);
    const fmt::Image image = fmt::map_colours(rgba, colours, item.file);
    try {
        return fmt::picture_from_image(image, options.bits_per_pixel, item.x, item.y);
    } catch (const fmt::FormatError& error) {
        throw fmt::FormatError(item.file + ": " + error.what());
    }
}

}  // namespace

int pack(const Options& options) {
    if (!options.picture_file.empty()) {
        if (options.words.size() != 1)
            throw UsageError("pack --picture OUT.pic takes one image: FILE.png[:NAME[:X:Y]]");
        const Item item = parse_item(options.words[0]);
        if (item.form == fmt::Form::packed)
            throw UsageError(item.where + ": a picture file holds a stored picture");
        fmt::write_file(options.picture_file, fmt::picture_file(picture_of(item, options)));
        return 0;
    }
    if (options.words.size() < 2) throw UsageError("pack needs OUT.pl and at least one item");
    std::vector<Item> items;
    for (size_t i = 1; i < options.words.size(); ++i) {
        const std::string& arg = options.words[i];
        if (arg.size() > 1 && arg[0] == '@') {
            for (Item& item : parse_manifest(arg.substr(1))) items.push_back(std::move(item));
        } else {
            items.push_back(parse_item(arg));
        }
    }
    std::vector<fmt::LibraryItem> pictures;
    for (const Item& item : items) {
        pictures.push_back({item.name, picture_of(item, options), item.form});
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = fmt::build_library(pictures);
    } catch (const fmt::FormatError& error) {
        throw fmt::FormatError(options.words[0] + ": " + error.what());
    }
    fmt::write_file(options.words[0], bytes);
    return 0;
}

}  // namespace pltool
