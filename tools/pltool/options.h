// SPDX-License-Identifier: MIT
// What pltool's commands share: the options, the words left after them, the
// errors that end a command with a message, and the checks on the files a
// command reads and writes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace pltool {

// A mistake of the user or a file that cannot be used: "pltool: <message>", status 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that the command would lose: "pltool: <message>", status 2.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    uint8_t bits_per_pixel = 2;
    formats::ColourChoice colours{};
    std::string picture_file;        // pack --picture OUT.pic
    std::string as;                  // check --as NAME
    bool all = false;                // extract --all DIR
    bool force = false;              // write over what would be refused
    bool play = true;                // check: play the library too (--no-play: not)
    std::vector<std::string> words;  // the command's own arguments
};

// What the colour options make of pixel values, for messages:
// "2-bit pictures with palette 5 on background 0".
std::string colours_text(uint8_t bits_per_pixel, const formats::ColourChoice& colours);

int pack(const Options& options);
int list(const Options& options);
int extract(const Options& options);
int check(const Options& options);
int sheet(const Options& options);

// ---- Files (files.cpp). ----
enum class FileKind : uint8_t { library, picture_file };
struct Input {
    std::string path;
    std::vector<uint8_t> bytes;
    FileKind kind = FileKind::library;
};
// A picture library or picture file; anything else throws UsageError:
// "PATH: is no picture library or picture file (why)".
Input read_input(const std::string& path);

// The checks before a command writes out: never over one of its inputs;
// never over an existing file that is not of the kind it writes (pack: a
// library or picture file; sheet and extract: a PNG image), nor over any
// existing file when `fresh` (extract), unless force. Throws Refusal.
enum class OutputKind : uint8_t { library_or_picture, png };
void check_output(const std::string& out, const std::vector<std::string>& inputs, OutputKind kind,
                  bool fresh, bool force);

// A file name for a picture name that keeps every name apart: letters,
// digits, '-' and '_' as they are, every other byte as %HH (a leading '.'
// too), so "a/b" is "a%2Fb" and "a_b" stays "a_b". Reversible. With
// escape_capitals, capital letters are %HH too: the name of "A" beside
// "a" on a file system that does not tell letter case apart.
std::string file_name_for(const std::string& name, bool escape_capitals = false);

}  // namespace pltool
