// SPDX-License-Identifier: MIT
// pltool: makes, lists, checks and takes apart picture libraries (.pl) and
// picture files (.pic) from ordinary PNG images.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/pltool/options.h"

namespace {

// A raw string, so quotes and columns print just as they stand. The text begins right after the
// opening bracket, since a line break there would be printed as an empty first line.
constexpr const char* help_text = R"(Usage: pltool COMMAND [OPTIONS] ARGUMENTS
       pltool COMMAND --help

Picture libraries (.pl) hold named pictures for the demonstration; picture
files (.pic, such as "dealer.pic") hold one picture. pltool makes them from
PNG images and turns them back into PNG images.

Commands:
  pack OUT.pl ITEM...          make a library from PNG images
  pack --picture OUT.pic ITEM  make a picture file from one PNG image
  list LIB.pl                  name, record offset, form, size in the file,
                               width x height and bits per pixel of each picture
  extract LIB.pl NAME OUT.png  one picture as a PNG image
  extract LIB.pl --all DIR     every picture as a PNG image, and DIR/LIB.manifest
  extract FILE.pic OUT.png     the picture of a picture file
  check LIB.pl                 whether the demonstration can play the library:
                               every name its scenes load, each picture on the
                               screen where it is drawn, every record loads
  check FILE.pic               whether the board scene shows it as the store name
  sheet LIB.pl OUT.png         a contact sheet of every picture with its name

No command writes over one of its inputs or over a file of another kind, and
a file is replaced only when its new bytes are whole on the disk.

Status: 0 on success, 1 on any error or fault found, 2 when a command refuses
to write over a file (give --force where that is really meant).
)";

// The line break at the start is wanted: this text is printed straight after help_text or a
// command's own help, and the break leaves an empty line between them.
constexpr const char* colour_help = R"(
Colours (pack reads pixels by these colours; extract and sheet draw with them):
  --bpp 1|2|4        bits per pixel of the pictures made by pack (default 2)
  --palette N        2 bits: mode-4 palette 0-5 for pixel values 1-3 (default 5:
                     light cyan, light red, white)
  --background C     2 bits: colour 0-15 of pixel value 0 (default 0, black)
  --foreground C     1 bit: colour 0-15 of pixel value 1 (default 15); value 0
                     is black
  4-bit pictures use the 16 RGBI colours: 0xAA for each of red, green and blue,
  0x55 more for intensity, colour 6 brown (0xAA5500).
)";

// One row of the table that command lookup and help share. The flag decides whether colour_help
// follows the command's own text.
struct Command {
    std::string_view name;
    const char* help;
    bool colours;  // takes the colour options
};

// The text for list needs the txt delimiter because it holds a closing bracket followed by a
// quote, which would end a plain raw string in the middle. A new command needs a row here and a
// line in main's dispatch: without the row it is unknown, without the line it ends with status 1
// and no message.
constexpr Command commands[] = {
    {"pack", R"(Usage: pltool pack [OPTIONS] OUT.pl ITEM...
       pltool pack [OPTIONS] --picture OUT.pic ITEM

Makes a library (or with --picture a picture file) from PNG images.

Items:
  FILE.png[:NAME[:X:Y[:FORM]]] NAME defaults to the file's base name, X and Y
                               (the picture's offsets) to 0, FORM to auto
  @MANIFEST                    a text file, one picture a line:
                                 NAME FILE [X Y] [stored|packed|auto] [BITS]
                               '#' starts a comment; FILE is relative to the
                               manifest's folder; "quoted words" may hold blanks
                               (\" a quote, \\ a backslash, \xHH any byte);
                               BITS overrides --bpp for that picture
  Names are 1 to 11 printable ASCII characters, unique (letter case counts).
  FORM auto packs a picture when packing makes it smaller, and stores it
  otherwise.

PNG images may be indexed, grey, RGB or RGBA, any depth, interlaced or not;
samples are taken by their stored values (no gamma). Each pixel's colour must
be one of the picture's colours (a fully transparent pixel is value 0); where
two values share a colour the lower value is taken.

OUT is written to a temporary file beside it and renamed into place when
whole, so a demonstration that has the old library open keeps reading it. pack
refuses (status 2) an OUT that ends in .png, that is one of its inputs, or
that exists and is no picture library or picture file; --force writes it all
the same (never over an input). When OUT is named after one of the
demonstration's libraries (chappic.pl ...), a picture its scene cannot show
where it is drawn is a warning; with --picture, a picture the board scene
cannot show as the store name (144 x 84, 2 bits a pixel) is.

Output is reproducible byte for byte.

Options:
  --picture OUT.pic  make a picture file
  --force            write over a file of another kind
)",
     true},
    {"list", R"txt(Usage: pltool list LIB.pl|FILE.pic

Shows each picture of a library in directory order: name (bytes that are no
printable ASCII as \xHH), record offset, form, size in the file, width x
height, bits per pixel, and "(does not load)" for a record the program cannot
load. A file that is neither a library nor a picture file: one line, status 1.
)txt",
     false},
    {"extract", R"(Usage: pltool extract [OPTIONS] LIB.pl NAME OUT.png
       pltool extract [OPTIONS] LIB.pl --all DIR
       pltool extract [OPTIONS] FILE.pic OUT.png

Writes pictures as indexed PNG images in the colours below. With --all, every
record that loads goes to DIR/FILE.png, with DIR/LIB.manifest naming each
picture's name, file, offsets, form and bits per pixel, so that
  pltool pack OUT.pl @DIR/LIB.manifest
gives the library back byte for byte. A file name keeps letters, digits, '-',
'_' and '.' (not leading); every other byte is %HH ("a/b" is a%2Fb.png), and
capitals too where two names differ only in letter case ("A" beside "a"). A
record that does not load, a second entry of a name and a name without its NUL
are reported by name and reason (status 1), the rest are written all the same.

extract writes over no existing file (status 2) unless --force.

Options:
  --all DIR          every picture and the manifest
  --force            write over existing files
)",
     true},
    {"check", R"(Usage: pltool check [--as NAME] LIB.pl
       pltool check FILE.pic

Judges a library against what the demonstration needs of it. The library is
taken for the one its file is named after (chappic.pl, jypic.pl, dollpic.pl,
bpic.pl, skpic.pl; letter case aside) or the one --as names. check lists every
picture name the scenes load from it and reports, one line each:
  - a name that is missing, and one that differs only in letter case;
  - a picture whose bits per pixel (the scenes draw 2) or size the scene
    cannot show where it draws it (off the screen); the skater's frames are
    followed along xccc.dat and yccc.dat when they lie beside the library;
  - a record that cannot load, a name given twice, a malformed directory.
When nothing of that is wrong, check plays the library: two passes of the
demonstration on the emulated PC (the tinsel program beside pltool, headless,
in a demo directory of its own with the library and the path files beside it),
and fails when they stop ("Can't PLOAD") or end early (ALLOC: pictures a scene
holds at once that do not fit the memory together).
For a picture file: whether the board scene shows it as the store name.
Status 0 when nothing is wrong, 1 otherwise.

Options:
  --as NAME          check as chappic, jypic, dollpic, bpic or skpic
  --no-play          judge by the table alone, without playing
)",
     false},
    {"sheet", R"(Usage: pltool sheet [OPTIONS] LIB.pl OUT.png

A contact sheet: every picture (the first of each name) framed, with its name
underneath, in rows 1024 pixels wide. Pictures larger than the screen are
shown cut to 320 x 200, with a note. OUT must not be the library, and an
existing OUT must be a PNG image (status 2 otherwise; --force).

Options:
  --force            write over a file that is no PNG image
)",
     true},
};

// The match is exact, letter case included. The pointer leads into the constant table, so it stays
// valid for the whole run; null means that there is no such command.
const Command* find_command(std::string_view name) {
    for (const Command& command : commands)
        if (command.name == name) return &command;
    return nullptr;
}

uint8_t number_option(std::string_view option, const char* text, unsigned max) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    // All the text must be digits that strtoul consumed: "5x" leaves end at the 'x' and fails.
    // Empty text needs its own test, since end then rests on the closing NUL and looks like
    // success. "-1" wraps round to a huge value and is refused by the range, as is a number too
    // large for the type.
    if (*text == '\0' || *end != '\0' || value > max)
        throw pltool::UsageError(std::string(option) + " takes a number from 0 to " +
                                 std::to_string(max) + ", not \"" + text + "\"");
    // The callers' limits are 4, 5 and 15, so the value fits a byte. A limit above 255 would let
    // this cast drop the upper bits.
    return static_cast<uint8_t>(value);
}

}  // namespace

// The command word is settled first, then all the remaining arguments are gathered into one
// Options, and only then does the command run. A mistake in an option is therefore found before
// the command has opened a file.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "pltool: no command; see pltool --help\n";
        return 1;
    }
    const std::string_view command = argv[1];
    // General help is looked for before the table, which has no row for these words. It was asked
    // for, so it goes to standard output with status 0, while the errors around it go to standard
    // error with status 1.
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << help_text << colour_help;
        return 0;
    }
    // Looked up before the options are read, because --help after a command needs its row. An
    // unknown command is thus reported even when a bad option follows it.
    const Command* known = find_command(command);
    if (!known) {
        std::cerr << "pltool: unknown command \"" << command << "\"; see pltool --help\n";
        return 1;
    }
    try {
        // Starts from the defaults in Options; each option below changes its own field. Options
        // and words may be mixed in any order, and the words keep the order they were given in.
        pltool::Options options;
        bool options_done = false;
        for (int i = 2; i < argc; ++i) {
            const std::string_view arg = argv[i];
            // Only a leading "--" makes an option, so "-" and "-x" are words and go to the
            // command. After a bare "--" everything is a word: "-- --odd.png" hands over a file
            // named "--odd.png".
            if (options_done || arg.size() < 2 || arg.substr(0, 2) != "--") {
                options.words.emplace_back(arg);
                continue;
            }
            // Takes the next argument and moves the loop's own index past it, so that the value is
            // not read again as a word or an option. Whatever stands there is taken, even if it
            // begins with "--". arg still views the option itself, which lets the messages name
            // it.
            auto value = [&]() -> const char* {
                if (i + 1 >= argc) throw pltool::UsageError(std::string(arg) + " needs a value");
                return argv[++i];
            };
            if (arg == "--") {
                options_done = true;
            } else if (arg == "--help") {
                // Acts as soon as it is reached and the command does not run. Arguments before it
                // have been handled by then, so a bad option to its left is reported in place of
                // the help.
                std::cout << known->help << (known->colours ? colour_help : "");
                return 0;
            } else if (arg == "--force") {
                options.force = true;
            } else if (arg == "--no-play") {
                options.play = false;
            } else if (arg == "--as") {
                options.as = value();
            } else if (arg == "--bpp") {
                options.bits_per_pixel = number_option(arg, value(), 4);
                // The limit of 4 alone would let 0 and 3 through: "--bpp 3" passes number_option
                // and is refused here.
                if (options.bits_per_pixel != 1 && options.bits_per_pixel != 2 &&
                    options.bits_per_pixel != 4)
                    throw pltool::UsageError("--bpp takes 1, 2 or 4");
            } else if (arg == "--palette") {
                // The number is checked for range here but not against the depth: the palette may
                // come before or after --bpp, so the two can only be brought together once all
                // arguments are read.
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
                // An unknown option ends the run; it is not passed on as a word, so a mistyped
                // option cannot be taken for a file name. A file whose name does begin that way
                // goes after "--".
                throw pltool::UsageError("unknown option " + std::string(arg));
            }
        }
        // Each command returns the exit status itself and reports what stops it by throwing, which
        // the handlers below turn into a message and a status.
        if (command == "pack") return pltool::pack(options);
        if (command == "list") return pltool::list(options);
        if (command == "extract") return pltool::extract(options);
        if (command == "check") return pltool::check(options);
        if (command == "sheet") return pltool::sheet(options);
        // Every name now in the table has its line above, so this is reached only when a row is
        // added without one.
        return 1;
    } catch (const pltool::Refusal& error) {
        // Refusal is itself a std::exception, so this handler has to stand before the general one;
        // in the other order a refusal would end with status 1, and a script could not tell it
        // from an error.
        std::cerr << "pltool: " << error.what() << "\n";
        return 2;
    } catch (const std::exception& error) {
        // Takes everything else derived from std::exception: UsageError, the FormatErrors that no
        // command caught, and errors of the standard library such as a folder that cannot be made.
        std::cerr << "pltool: " << error.what() << "\n";
        return 1;
    }
}
