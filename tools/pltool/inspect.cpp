// pltool list, extract and check: a library's pictures read back as the
// program would load them.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include "formats/libfile.h"
#include "formats/png_io.h"
#include "tools/pltool/options.h"

namespace pltool {

namespace fmt = formats;
namespace fs = std::filesystem;

namespace {

void write_picture_png(const std::string& path, const fmt::PictureData& picture,
                       const Options& options) {
    if (picture.bits_per_pixel != 1 && picture.bits_per_pixel != 2 && picture.bits_per_pixel != 4)
        throw fmt::FormatError(path + ": the picture has " +
                               std::to_string(picture.bits_per_pixel) +
                               " bits per pixel; only 1, 2 and 4 can be drawn");
    fmt::write_png(path, fmt::image_from_picture(picture),
                   fmt::picture_colours(picture.bits_per_pixel, options.colours));
}

// A file name for a picture name: characters that a folder cannot hold become '_'.
std::string file_name_for(const std::string& name) {
    std::string out;
    for (unsigned char c : name)
        out += (std::isalnum(c) || c == '-' || c == '_' || c == '.') && c < 0x80 ? char(c) : '_';
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}

fmt::Record load(const std::vector<uint8_t>& file, const std::string& path,
                 const std::string& name) {
    for (const fmt::DirectoryEntry& entry : fmt::read_directory(file).entries) {
        if (entry.name_terminated && entry.name == name) {
            fmt::Record record = fmt::read_record(file, entry.offset);
            if (!record.loads)
                throw fmt::FormatError(path + ": picture \"" + name +
                                       "\" does not load: " + record.problems.front());
            return record;
        }
    }
    throw fmt::FormatError(path + ": no picture \"" + name + "\"");
}

}  // namespace

int list(const Options& options) {
    if (options.words.size() != 1) throw UsageError("list takes LIB.pl");
    const std::string& path = options.words[0];
    const std::vector<uint8_t> file = fmt::read_file(path);
    const fmt::Directory dir = fmt::read_directory(file);
    std::printf("%-12s %8s  %-6s %6s  %-14s %s\n", "name", "offset", "form", "size",
                "width x height", "bpp");
    for (const fmt::DirectoryEntry& entry : dir.entries) {
        const fmt::Record record = fmt::read_record(file, entry.offset);
        const std::string size =
            std::to_string(record.picture.width) + " x " + std::to_string(record.picture.height);
        std::printf("%-12s %8u  %-6s %6u  %-14s %u%s\n", entry.name.c_str(), entry.offset,
                    fmt::form_name(record.form), record.file_bytes, size.c_str(),
                    record.picture.bits_per_pixel, record.loads ? "" : "  (does not load)");
    }
    return 0;
}

int extract(const Options& options) {
    const std::vector<std::string>& w = options.words;
    if (options.all) {
        if (w.size() != 2) throw UsageError("extract LIB.pl --all DIR");
        const std::vector<uint8_t> file = fmt::read_file(w[0]);
        fs::create_directories(w[1]);
        std::set<std::string> done;
        for (const fmt::DirectoryEntry& entry : fmt::read_directory(file).entries) {
            // The program finds the first of equal names only.
            if (!entry.name_terminated || !done.insert(entry.name).second) continue;
            const fmt::Record record = load(file, w[0], entry.name);
            write_picture_png((fs::path(w[1]) / (file_name_for(entry.name) + ".png")).string(),
                              record.picture, options);
        }
        return 0;
    }
    if (w.size() == 2) {  // a picture file
        const fmt::PictureData picture = [&] {
            try {
                return fmt::read_picture_file(fmt::read_file(w[0]));
            } catch (const fmt::FormatError& error) {
                throw fmt::FormatError(w[0] + ": " + error.what());
            }
        }();
        write_picture_png(w[1], picture, options);
        return 0;
    }
    if (w.size() != 3) throw UsageError("extract LIB.pl NAME OUT.png, or extract FILE.pic OUT.png");
    write_picture_png(w[2], load(fmt::read_file(w[0]), w[0], w[1]).picture, options);
    return 0;
}

int check(const Options& options) {
    if (options.words.size() != 1) throw UsageError("check takes LIB.pl");
    const std::string& path = options.words[0];
    const std::vector<uint8_t> file = fmt::read_file(path);
    const fmt::Directory dir = fmt::read_directory(file);
    int faults = 0;
    auto fault = [&](const std::string& text) {
        std::cout << path << ": " << text << "\n";
        ++faults;
    };
    for (const std::string& problem : dir.problems) fault(problem);
    std::set<std::string> names;
    const uint32_t records_start = 2 + dir.length;
    for (const fmt::DirectoryEntry& entry : dir.entries) {
        const std::string label = "picture \"" + entry.name + "\"";
        if (!names.insert(entry.name).second) fault(label + " is named twice");
        if (entry.offset < records_start)
            fault(label + ": record offset " + std::to_string(entry.offset) +
                  " lies inside the directory");
        const fmt::Record record = fmt::read_record(file, entry.offset);
        if (!record.loads) {
            fault(label + " does not load: " + record.problems.front());
        } else {
            for (const std::string& problem : record.problems) fault(label + ": " + problem);
        }
    }
    if (faults != 0) return 1;
    std::cout << path << ": " << dir.entries.size() << " pictures, all well formed\n";
    return 0;
}

}  // namespace pltool
