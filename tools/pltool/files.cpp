// SPDX-License-Identifier: MIT
// The files pltool reads and writes: what kind a file is, and the checks
// that keep a command from writing over what it must not lose.
#include <filesystem>

#include "formats/libfile.h"
#include "formats/png_io.h"
#include "tools/pltool/options.h"

namespace pltool {

namespace fs = std::filesystem;

namespace {

// Decoding is the test: the whole picture is read and thrown away, and a FormatError is taken as
// "no". Other exceptions, such as a failed allocation, pass on to the caller.
bool is_picture_file(const std::vector<uint8_t>& bytes) {
    try {
        formats::read_picture_file(bytes);
        return true;
    } catch (const formats::FormatError&) {
        return false;
    }
}

// Why the bytes are no library, or empty when they are one. A library holds
// its length word and at least the four zero bytes that end its directory;
// its first entry ends the directory or names a record inside the file.
std::string not_a_library(const std::vector<uint8_t>& bytes) {
    // The size test comes first because bytes 0 to 5 are indexed below without further checks.
    if (bytes.size() < 6) return std::to_string(bytes.size()) + " bytes, too short for a directory";
    const uint32_t length = bytes[0] | bytes[1] << 8;
    if (length < 4) return "its directory length is " + std::to_string(length);
    // The offset is little-endian: 10 02 00 00 gives 0x210, or 528. The top byte is made unsigned
    // before its shift, since 0x80 or more moved up 24 bits would not fit a signed int.
    const uint32_t first = bytes[2] | bytes[3] << 8 | bytes[4] << 16 | uint32_t(bytes[5]) << 24;
    if (first != 0 && first >= bytes.size())
        return "its first record would lie at byte " + std::to_string(first) +
               ", past the file's end";
    return {};
}

// Setting bit 0x20 folds capitals, so "a.PNG" and "a.Png" count as well. A file called just ".png"
// has no extension for std::filesystem and gives false.
bool ends_with_png(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    return ext.size() == 4 && ext[0] == '.' && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
           (ext[3] | 0x20) == 'g';
}

bool is_png(const std::string& path) {
    try {
        const std::vector<uint8_t> head = formats::read_file(path, formats::max_file_bytes);
        static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The size is tested before the comparison, which would otherwise read beyond the end of a
        // shorter file.
        return head.size() >= 8 && std::equal(signature, signature + 8, head.begin());
    } catch (const formats::FormatError&) {
        return false;
    }
}

}  // namespace

std::string colours_text(uint8_t bits_per_pixel, const formats::ColourChoice& colours) {
    if (bits_per_pixel == 1)
        return "1-bit pictures with foreground " + std::to_string(colours.foreground);
    if (bits_per_pixel == 4) return "4-bit pictures";
    return "2-bit pictures with palette " + std::to_string(colours.palette) + " on background " +
           std::to_string(colours.background);
}

// The picture test goes first, so bytes that would pass both tests are taken as a picture file.
// Only when it fails is the directory looked at, and its reason ends up in the message.
Input read_input(const std::string& path) {
    Input input{path, formats::read_file(path), FileKind::library};
    if (is_picture_file(input.bytes)) {
        input.kind = FileKind::picture_file;
        return input;
    }
    const std::string why = not_a_library(input.bytes);
    if (!why.empty())
        throw UsageError(path + ": is no picture library or picture file (" + why + ")");
    return input;
}

void check_output(const std::string& out, const std::vector<std::string>& inputs, OutputKind kind,
                  bool fresh, bool force) {
    // The error_code overloads return false on failure where the others throw, so a path that
    // cannot be examined counts as absent here.
    std::error_code error;
    const bool exists = fs::exists(out, error);
    for (const std::string& input : inputs) {
        // This compares the files themselves and not the spelling, so "a.pl" and "./a.pl" are
        // caught as one. It stands before the test of force, as does the folder test, so --force
        // overrides neither.
        if (exists && fs::equivalent(out, input, error))
            throw Refusal(out + ": is also an input; the command would lose it");
    }
    if (exists && fs::is_directory(out, error)) throw Refusal(out + ": is a folder");
    if (force) return;
    // The name alone decides here, so a new file is refused too; that is why this precedes the
    // return for a path that does not exist.
    if (kind == OutputKind::library_or_picture && ends_with_png(out))
        throw Refusal(out +
                      ": a library or picture file named .png would pass for an image; "
                      "give --force to write it all the same");
    if (!exists) return;
    if (fresh) throw Refusal(out + ": exists; give --force to write over it");
    bool same_kind = false;
    if (kind == OutputKind::png) {
        same_kind = is_png(out);
    } else {
        try {
            // read_input throws for anything but the two kinds, so coming back at all is the
            // answer. The empty handler leaves same_kind false, and a file that cannot be read is
            // therefore refused as well.
            same_kind = read_input(out).bytes.size() > 0;
        } catch (const std::exception&) {
        }
    }
    if (!same_kind)
        throw Refusal(out + ": exists and is no " +
                      (kind == OutputKind::png ? std::string("PNG image")
                                               : std::string("picture library or picture file")) +
                      "; give --force to write over it");
}

std::string file_name_for(const std::string& name, bool escape_capitals) {
    static const char hex[] = "0123456789ABCDEF";
    if (name.empty()) return "%";  // no other name gives a lone '%'
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // Unsigned, so that the shift below gives an index from 0 to 15: byte 0xE9 becomes "%E9".
        // '%' is not among the plain characters and turns into "%25", which keeps a name holding
        // "%2F" apart from one holding '/'.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (!escape_capitals && c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace pltool
