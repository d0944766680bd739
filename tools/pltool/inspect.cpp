// SPDX-License-Identifier: MIT
// pltool list, extract and check: a library's pictures read back as the
// program would load them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "formats/libfile.h"
#include "formats/manifest.h"
#include "formats/png_io.h"
#include "tools/pltool/options.h"
#include "tools/pltool/play.h"
#include "tools/pltool/storyboard_check.h"

namespace pltool {

namespace fs = std::filesystem;

namespace {

// The depth is tested before any conversion. The FormatError carries no file name; extract catches
// it and puts the path in front.
std::vector<uint8_t> png_of(const formats::PictureData& picture, const Options& options) {
    const uint8_t bpp = picture.bits_per_pixel;
    if (bpp != 1 && bpp != 2 && bpp != 4)
        throw formats::FormatError("the picture has " + std::to_string(bpp) +
                                   " bits per pixel; only 1, 2 and 4 can be drawn");
    return formats::encode_png(formats::image_from_picture(picture),
                               formats::picture_colours(bpp, options.colours));
}

// Names come from the file and may hold any byte, so they go through printable_name before they
// reach a message.
std::string quoted(const std::string& name) {
    return "\"" + formats::printable_name(name) + "\"";
}

// The picture of that name as the program finds it: the first entry.
formats::Record load(const Input& input, const std::string& name) {
    // The search ends at the first entry that matches exactly, even if its record does not load: a
    // later entry of the same name is not tried, because the program would not reach it either.
    // Entries whose name lacks its NUL are passed over.
    for (const formats::DirectoryEntry& entry : formats::read_directory(input.bytes).entries) {
        if (entry.name_terminated && entry.name == name) {
            formats::Record record = formats::read_record(input.bytes, entry.offset);
            if (!record.loads)
                throw UsageError(input.path + ": picture " + quoted(name) +
                                 " does not load: " + record.problems.front());
            return record;
        }
    }
    throw UsageError(input.path + ": no picture " + quoted(name));
}

// One picture to be written. The file name has no ".png" until the letter-case pass is over, and
// the record is kept so that writing needs no second read.
struct Taken {
    std::string name, file;
    formats::Record record;
};

// Works in four passes: sort the entries into taken and skipped, settle the file names, check
// every output, then write. extract has already made sure that there are two words. Skipped
// entries do not stop the rest, but they make the status 1.
int extract_all(const Options& options) {
    const std::vector<std::string>& w = options.words;
    const Input input = read_input(w[0]);
    if (input.kind != FileKind::library)
        throw UsageError(w[0] + ": a picture file holds one picture; extract FILE.pic OUT.png");
    const fs::path dir(w[1]);
    // The manifest is named after the library without its extension: chappic.pl into DIR gives
    // DIR/chappic.manifest.
    const std::string manifest_path =
        (dir / (fs::path(w[0]).stem().string() + ".manifest")).string();

    // Every record that loads, once a name; the others are reported by name.
    std::vector<Taken> taken;
    std::vector<std::string> skipped;
    std::set<std::string> names;
    const formats::Directory directory = formats::read_directory(input.bytes);
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const formats::DirectoryEntry& entry = directory.entries[i];
        const std::string label = "entry " + std::to_string(i) + ", " + quoted(entry.name);
        // This comes before the name is entered in the set, so that a name the program cannot find
        // does not turn a later, proper entry of the same text into a duplicate.
        if (!entry.name_terminated) {
            skipped.push_back(label +
                              ": the name has no NUL in its field; the program never finds it");
            continue;
        }
        // The name is entered before its record is read. If the first "x" does not load, a second
        // "x" is still skipped, since it could not stand in for the first.
        if (!names.insert(entry.name).second) {
            skipped.push_back(label +
                              ": the name is there before; the program loads only the first");
            continue;
        }
        formats::Record record = formats::read_record(input.bytes, entry.offset);
        const uint8_t bpp = record.picture.bits_per_pixel;
        if (!record.loads) {
            skipped.push_back(label + ": does not load: " + record.problems.front());
        } else if (bpp != 1 && bpp != 2 && bpp != 4) {
            // Caught here, a depth that png_of would throw on costs one picture and not the whole
            // run.
            skipped.push_back(label + ": has " + std::to_string(bpp) +
                              " bits per pixel; only 1, 2 and 4 can be drawn");
        } else if (record.picture.width == 0 || record.picture.height == 0) {
            skipped.push_back(label + ": has no pixels (" + std::to_string(record.picture.width) +
                              " x " + std::to_string(record.picture.height) + ")");
        } else {
            taken.push_back({entry.name, file_name_for(entry.name), record});
        }
    }

    // Names that differ only in letter case get files apart on any file system.
    auto folded = [](std::string file) {
        // The lambda takes an unsigned char because tolower is undefined for negative values other
        // than EOF, which bytes from 0x80 up can be where char is signed.
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return file;
    };
    // All names are counted before one is changed, so that each member of a clashing group sees
    // the full count. "A" and "a" both fold to "a", which gives 2; "A" then becomes "%41.png" and
    // "a" stays "a.png". A lone "A" keeps its plain name.
    std::map<std::string, int> uses;
    for (const Taken& t : taken) ++uses[folded(t.file)];
    for (Taken& t : taken) {
        if (uses[folded(t.file)] > 1) t.file = file_name_for(t.name, true);
        t.file += ".png";
    }

    // Nothing is written over, unless --force: all the names are checked first.
    std::vector<std::string> outputs{manifest_path};
    for (const Taken& t : taken) outputs.push_back((dir / t.file).string());
    // The library is passed as an input, so even --force cannot write a picture or the manifest
    // over it. The kind does not matter for the manifest: with fresh set, an existing file is
    // refused before its kind is looked at.
    for (const std::string& out : outputs)
        check_output(out, {w[0]}, OutputKind::png, true, options.force);
    // Made only after all the checks, so a refusal leaves no new folder behind.
    fs::create_directories(dir);

    std::string manifest = "# " + fs::path(w[0]).filename().string() +
                           ", taken apart by pltool extract --all; pack it back with\n"
                           "# pltool pack OUT.pl @" +
                           fs::path(manifest_path).filename().string() +
                           "\n# NAME FILE X Y FORM BITS\n";
    // The lines follow directory order, so pack meets the pictures in the order the library had
    // them. The file is named without DIR, because the manifest's own folder is where pack looks
    // for it.
    for (const Taken& t : taken) {
        formats::write_file((dir / t.file).string(), png_of(t.record.picture, options));
        manifest += formats::manifest_word(t.name) + " " + formats::manifest_word(t.file) + " " +
                    std::to_string(t.record.picture.x_offset) + " " +
                    std::to_string(t.record.picture.y_offset) + " " +
                    formats::form_name(t.record.form) + " " +
                    std::to_string(t.record.picture.bits_per_pixel) + "\n";
    }
    // Written last: if a picture fails on the way, no new manifest names files that were not made.
    formats::write_file(manifest_path, std::vector<uint8_t>(manifest.begin(), manifest.end()));
    std::cout << w[0] << ": " << taken.size() << " pictures and " << manifest_path << " written to "
              << w[1] << "\n";
    for (const std::string& problem : skipped)
        std::cerr << "pltool: " << w[0] << ": not extracted: " << problem << "\n";
    // The pictures are on the disk either way; status 1 tells a script that the set is not
    // complete.
    return skipped.empty() ? 0 : 1;
}

}  // namespace

int list(const Options& options) {
    if (options.words.size() != 1) throw UsageError("list takes LIB.pl; see pltool list --help");
    const Input input = read_input(options.words[0]);
    std::printf("%-12s %8s  %-6s %6s  %-14s %s\n", "name", "offset", "form", "size",
                "width x height", "bpp");
    // Both kinds of file print through this, so their columns line up. A record that does not load
    // still gets its row, with the mark at the end.
    auto row = [](const std::string& name, uint32_t offset, const formats::Record& record) {
        const std::string size =
            std::to_string(record.picture.width) + " x " + std::to_string(record.picture.height);
        std::printf("%-12s %8u  %-6s %6u  %-14s %u%s\n", formats::printable_name(name).c_str(),
                    offset, formats::form_name(record.form), record.file_bytes, size.c_str(),
                    record.picture.bits_per_pixel, record.loads ? "" : "  (does not load)");
    };
    if (input.kind == FileKind::picture_file) {
        // A picture file is read as a single record that starts at byte 0; it has no directory and
        // no name, hence the made-up one.
        row("(picture)", 0, formats::read_record(input.bytes, 0));
        return 0;
    }
    const formats::Directory dir = formats::read_directory(input.bytes);
    // Nothing is filtered: second entries of a name and names without their NUL are shown too, and
    // the status stays 0 even when a record does not load.
    for (const formats::DirectoryEntry& entry : dir.entries)
        row(entry.name, entry.offset, formats::read_record(input.bytes, entry.offset));
    return 0;
}

int extract(const Options& options) {
    const std::vector<std::string>& w = options.words;
    // Handled first, because LIB.pl and DIR are two words as well and would look like the picture
    // file form below.
    if (options.all) {
        if (w.size() != 2) throw UsageError("extract LIB.pl --all DIR; see pltool extract --help");
        return extract_all(options);
    }
    if (w.size() != 2 && w.size() != 3)
        throw UsageError("extract LIB.pl NAME OUT.png, or extract FILE.pic OUT.png");
    const Input input = read_input(w[0]);
    // Two words belong to a picture file and three to a library, so the two sides must agree. A
    // library with two words gives false against true and is refused; a picture file with three
    // gives true against false.
    if ((input.kind == FileKind::picture_file) != (w.size() == 2))
        throw UsageError(w[0] + (input.kind == FileKind::picture_file
                                     ? ": is a picture file; extract FILE.pic OUT.png"
                                     : ": is a library; extract LIB.pl NAME OUT.png"));
    // The output is the last word in both forms.
    const std::string& out = w.back();
    check_output(out, {w[0]}, OutputKind::png, true, options.force);
    const formats::PictureData picture = input.kind == FileKind::picture_file
                                             ? formats::read_picture_file(input.bytes)
                                             : load(input, w[1]).picture;
    try {
        // The image is encoded before write_file is entered, so a depth that cannot be drawn
        // leaves the output untouched.
        formats::write_file(out, png_of(picture, options));
    } catch (const formats::FormatError& error) {
        throw UsageError(w[0] + ": " + error.what());
    }
    return 0;
}

int check(const Options& options) {
    if (options.words.size() != 1)
        throw UsageError("check takes LIB.pl or FILE.pic; see pltool check --help");
    const std::string& path = options.words[0];
    const Input input = read_input(path);
    int faults = 0;
    // Each finding goes through here, so the count that decides the status matches the lines
    // printed. Findings are the command's result and go to standard output; notes are printed
    // directly and do not count.
    auto fault = [&](const std::string& text) {
        std::cout << path << ": " << text << "\n";
        ++faults;
    };
    if (input.kind == FileKind::picture_file) {
        const formats::PictureData picture = formats::read_picture_file(input.bytes);
        for (const std::string& text : store_name_faults(picture)) fault(text);
        if (faults) return 1;
        std::cout << path
                  << ": the board scene shows it as the store name (144 x 84, 2 bits a pixel)\n";
        return 0;
    }
    // An empty result means two things: with --as it is a mistake in the option and ends the
    // command, without it the file name is merely not a known one and the general checks still
    // run.
    const std::string library = scene_library(path, options.as);
    if (!options.as.empty() && library.empty())
        throw UsageError("--as takes chappic, jypic, dollpic, bpic or skpic, not \"" + options.as +
                         "\"");

    const formats::Directory dir = formats::read_directory(input.bytes);
    for (const std::string& problem : dir.problems) fault(problem);
    std::set<std::string> names;
    // The length word itself takes two bytes and is not part of the length: with length 4 the
    // records start at byte 6, and an offset of 5 is a fault.
    const uint32_t records_start = 2 + dir.length;
    for (const formats::DirectoryEntry& entry : dir.entries) {
        const std::string label = "picture " + quoted(entry.name);
        // No check here ends the loop's turn, so one entry can give several faults, and a repeated
        // name still has its record examined.
        if (!names.insert(entry.name).second)
            fault(label + " is named twice; the program loads only the first");
        if (entry.offset < records_start)
            fault(label + ": record offset " + std::to_string(entry.offset) +
                  " lies inside the directory");
        const formats::Record record = formats::read_record(input.bytes, entry.offset);
        if (!record.loads) {
            fault(label + " does not load: " + record.problems.front());
        } else {
            // A record can load and still have problems; each is reported as a fault. One that
            // does not load is reported by its first problem alone.
            for (const std::string& problem : record.problems) fault(label + ": " + problem);
        }
    }
    // A library under another name is no fault, only one that cannot be held against the scenes.
    // With no list of needed names to go by, an empty directory has to be reported here.
    if (library.empty()) {
        std::cout << path
                  << ": none of the demonstration's libraries (chappic, jypic, dollpic, bpic, "
                     "skpic) by its name; give --as NAME to check it against its scenes\n";
        if (dir.entries.empty()) fault("holds no pictures");
    } else {
        const SceneJudgement judgement = judge_library(path, library, input.bytes, false);
        std::string needed;
        for (const std::string& name : judgement.needed) needed += " " + name;
        std::cout << path << ": checked as " << library << ".pl; the scenes load" << needed << "\n";
        for (const std::string& text : judgement.faults) fault(text);
        for (const std::string& note : judgement.notes)
            std::cout << path << ": note: " << note << "\n";
        // Playing comes only after every other check has passed, when no known fault could be the
        // reason for a stop. The library's folder goes along because the path files may lie there;
        // it is empty for a bare file name.
        if (faults == 0 && options.play) {
            const Played played =
                play_library(library, input.bytes, fs::path(path).parent_path().string());
            if (!played.fault.empty()) fault(played.fault);
            if (!played.note.empty()) std::cout << path << ": note: " << played.note << "\n";
            // The line needs both that the library was played and that no fault came of it; a note
            // may appear beside either outcome.
            if (played.played && played.fault.empty())
                std::cout << path << ": played two passes to their end\n";
        }
    }
    if (faults != 0) {
        std::cout << path << ": " << faults << (faults == 1 ? " fault" : " faults") << "\n";
        return 1;
    }
    // Reached only with no fault counted. The part about the scenes is left out where no scenes
    // were checked.
    std::cout << path << ": " << dir.entries.size() << " pictures, all well formed"
              << (library.empty() ? "" : "; every picture the scenes load is there and fits")
              << "\n";
    return 0;
}

}  // namespace pltool
