// pltool: makes, lists, checks and takes apart picture libraries (.pl) and
// picture files (.pic) from ordinary PNG images.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/pltool/options.h"

namespace {

constexpr const char* help_text = R"(Usage: pltool COMMAND [OPTIONS] ARGUMENTS

Picture libraries (.pl) hold named pictures for the demonstration; picture
files (.pic, such as "dealer.pic") hold one picture. pltool makes them from
PNG images and turns them back into PNG images.

Commands:
  pack OUT.pl ITEM...          make a library from PNG images
  pack --picture OUT.pic ITEM  make a picture file from one PNG image
  list LIB.pl                  name, record offset, form, size in the file,
                               width x height and bits per pixel of each picture
  extract LIB.pl NAME OUT.png  one picture as a PNG image
  extract LIB.pl --all DIR     every picture as DIR/NAME.png
  extract FILE.pic OUT.png     the picture of a picture file
  check LIB.pl                 every record loads, names are unique, the
                               directory is well formed; status 1 otherwise
  sheet LIB.pl OUT.png         a contact sheet of every picture with its name

Items:
  FILE.png[:NAME[:X:Y[:FORM]]] NAME defaults to the file's base name, X and Y
                               (the picture's offsets) to 0, FORM to auto
  @MANIFEST                    a text file, one picture a line:
                                 NAME FILE.png [X Y] [stored|packed|auto]
                               '#' starts a comment; paths are relative to the
                               manifest's folder
  Names are 1 to 11 characters, unique (letter case counts). FORM auto packs a
  picture when packing makes it smaller, and stores it otherwise.

Colours (pack reads pixels by these colours; extract and sheet draw with them):
  --bpp 1|2|4        bits per pixel of the pictures made by pack (default 2)
  --palette N        2 bits: mode-4 palette 0-5 for pixel values 1-3 (default 5:
                     light cyan, light red, white)
  --background C     2 bits: colour 0-15 of pixel value 0 (default 0, black)
  --foreground C     1 bit: colour 0-15 of pixel value 1 (default 15); value 0
                     is black
  4-bit pictures use the 16 RGBI colours: 0xAA for each of red, green and blue,
  0x55 more for intensity, colour 6 brown (0xAA5500).
  PNG images may be indexed, grey, RGB or RGBA; each pixel's colour must be one
  of the picture's colours (a fully transparent pixel is value 0). Where two
  values share a colour the lower value is taken.

Output is reproducible byte for byte. Status: 0 on success, 1 on any error.
)";

uint8_t number_option(std::string_view option, const char* text, unsigned max) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value > max)
        throw pltool::UsageError(std::string(option) + " takes a number from 0 to " +
                                 std::to_string(max) + ", not \"" + text + "\"");
    return static_cast<uint8_t>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "pltool: no command; see pltool --help\n";
        return 1;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << help_text;
        return 0;
    }
    try {
        pltool::Options options;
        bool options_done = false;
        for (int i = 2; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (options_done || arg.size() < 2 || arg.substr(0, 2) != "--") {
                options.words.emplace_back(arg);
                continue;
            }
            auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw pltool::UsageError(std::string(arg) + " needs a value");
                return argv[++i];
            };
            if (arg == "--") {
                options_done = true;
            } else if (arg == "--help") {
                std::cout << help_text;
                return 0;
            } else if (arg == "--bpp") {
                options.bits_per_pixel = number_option(arg, value(), 4);
                if (options.bits_per_pixel != 1 && options.bits_per_pixel != 2 &&
                    options.bits_per_pixel != 4)
                    throw pltool::UsageError("--bpp takes 1, 2 or 4");
            } else if (arg == "--palette") {
                options.colours.palette = number_option(arg, value(), 5);
            } else if (arg == "--background") {
                options.colours.background = number_option(arg, value(), 15);
            } else if (arg == "--foreground") {
                options.colours.foreground = number_option(arg, value(), 15);
            } else if (arg == "--picture") {
                options.picture_file = value();
            } else if (arg == "--all") {
                options.all = true;
            } else {
                throw pltool::UsageError("unknown option " + std::string(arg));
            }
        }
        if (command == "pack") return pltool::pack(options);
        if (command == "list") return pltool::list(options);
        if (command == "extract") return pltool::extract(options);
        if (command == "check") return pltool::check(options);
        if (command == "sheet") return pltool::sheet(options);
        throw pltool::UsageError("unknown command \"" + std::string(command) +
                                 "\"; see pltool --help");
    } catch (const std::exception& error) {
        std::cerr << "pltool: " << error.what() << "\n";
        return 1;
    }
}
