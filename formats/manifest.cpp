// SPDX-License-Identifier: MIT
// Manifests: parsing every line with all its faults, and quoting words.
#include "formats/manifest.h"

#include <charconv>
#include <map>

namespace formats {

namespace {

bool blank(char c) {
    // The carriage return counts as a blank, which is how CR LF line ends vanish without special
    // handling. The line feed is absent because parse_manifest has already split on it.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A byte as the manifest's escape: \x and two lower-case hex digits.
void append_escaped(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    // The unsigned parameter keeps both indexes within 0 to 15: 0xE9 gives 14 and 9, written \xe9.
    out += hex[c >> 4];
    out += hex[c & 15];
}

// The words of one line, up to a '#' outside quotes; a fault in *error.
std::vector<std::string> split_words(std::string_view line, std::string* error) {
    // On a fault the words found so far are returned, so the caller must look at *error before
    // using them.
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (blank(line[at])) {
            ++at;
            continue;
        }
        if (line[at] == '#') break;
        std::string word;
        if (line[at] != '"') {
            // A '#' ends an unquoted word even without a blank before it: a#b gives the word a,
            // and the rest is a comment.
            while (at < line.size() && !blank(line[at]) && line[at] != '#') {
                if (line[at] == '"') {
                    *error = "a quote inside a word; quote the whole word";
                    return words;
                }
                word += line[at++];
            }
            words.push_back(word);
            continue;
        }
        // The loop's own ++at steps over the opening quote's successor characters one by one, so
        // each escape below advances just to its last character. For \x41 that is 3 on from the
        // backslash.
        for (++at;; ++at) {
            if (at >= line.size()) {
                *error = "a quoted word without its closing quote";
                return words;
            }
            const char c = line[at];
            if (c == '"') break;
            if (c != '\\') {
                word += c;
                continue;
            }
            // A backslash at the very end of the line gets NUL here, matches neither escape form
            // and ends in the error below.
            const char next = at + 1 < line.size() ? line[at + 1] : '\0';
            if (next == '"' || next == '\\') {
                word += next;
                ++at;
            } else if (next == 'x' && at + 3 < line.size() && hex_digit(line[at + 2]) >= 0 &&
                       hex_digit(line[at + 3]) >= 0) {
                word += static_cast<char>(hex_digit(line[at + 2]) * 16 + hex_digit(line[at + 3]));
                at += 3;
            } else {
                *error = "a backslash in quotes is \\\", \\\\ or \\xHH";
                return words;
            }
        }
        ++at;
        if (at < line.size() && !blank(line[at]) && line[at] != '#') {
            *error = "a closing quote must end its word";
            return words;
        }
        // A quoted word may be empty and is still kept, so parse_manifest has to check for an
        // empty name and file itself.
        words.push_back(word);
    }
    return words;
}

bool printable_ascii(std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

// Accepts plain decimal digits filling the whole word: "12a" stops early and "+5" doesn't start.
// *value may be changed even when the result is false, so it counts only after true.
bool number(const std::string& word, unsigned max, unsigned* value) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, *value);
    return !word.empty() && ec == std::errc() && ptr == end && *value <= max;
}

}  // namespace

std::string printable_name(std::string_view name) {
    std::string out;
    for (const unsigned char c : name) {
        // The backslash is escaped as well, so a name that really contains the characters \x41
        // shows as \x5cx41 and can't be mistaken for an escaped byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            append_escaped(out, c);
        }
    }
    return out;
}

// The counterpart of split_words: reading the result back gives the same bytes. An empty word
// becomes two quotes, a space stays as it is inside quotes, and a tab becomes \x09.
std::string manifest_word(std::string_view word) {
    bool plain = !word.empty();
    for (const unsigned char c : word)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '#' || c == '\\') plain = false;
    if (plain) return std::string(word);
    std::string out = "\"";
    for (const unsigned char c : word) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            append_escaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

Manifest parse_manifest(std::string_view text, const std::string& label) {
    constexpr const char* shape = "expected NAME FILE [X Y] [stored|packed|auto] [1|2|4]";
    Manifest manifest;
    std::map<std::string, unsigned> first_line;
    unsigned line_number = 0;
    for (size_t start = 0; start < text.size();) {
        // Without a final line feed, find returns npos and the minimum makes the line end with the
        // text. A line feed at the very end starts no extra line.
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before any line is skipped, so blank and comment lines keep the numbers in step
        // with an editor.
        ++line_number;
        const std::string where = label + ":" + std::to_string(line_number) + ": ";
        auto fault = [&](const std::string& message) {
            manifest.errors.push_back(where + message);
        };
        std::string error;
        const std::vector<std::string> w = split_words(line, &error);
        if (!error.empty()) {
            fault(error);
            continue;
        }
        if (w.empty()) continue;
        if (w.size() < 2) {
            fault(shape);
            continue;
        }
        ManifestItem item{w[0], w[1], 0, 0, Form::automatic, 0, line_number};
        size_t next = 2;
        bool ok = true;
        unsigned value = 0;
        // Two words that both begin with a digit are taken as offsets, so "12x 5" gets the message
        // about offsets and not the general one. An empty quoted word is harmless here, as its [0]
        // is the NUL.
        if (next < w.size() && w[next][0] >= '0' && w[next][0] <= '9' && w.size() > next + 1 &&
            w[next + 1][0] >= '0' && w[next + 1][0] <= '9') {
            unsigned y = 0;
            if (!number(w[next], 0xFFFF, &value) || !number(w[next + 1], 0xFFFF, &y)) {
                fault("offsets \"" + w[next] + " " + w[next + 1] +
                      "\" are not two numbers from 0 to 65535");
                ok = false;
            }
            item.x = static_cast<uint16_t>(value);
            item.y = static_cast<uint16_t>(y);
            // Both words are passed over even when they were faulty, and the checks go on, so one
            // line can report several faults.
            next += 2;
        }
        if (next < w.size() && (w[next] == "stored" || w[next] == "packed" || w[next] == "auto")) {
            item.form = w[next] == "stored"   ? Form::stored
                        : w[next] == "packed" ? Form::packed
                                              : Form::automatic;
            ++next;
            // The bits per pixel come only after a form, so that "NAME FILE 1" is no
            // mistaken offset.
            if (next < w.size() && number(w[next], 4, &value) && value != 0 && value != 3) {
                // A 0, a 3 or anything above 4 doesn't get here. The word stays unread and is
                // reported as not understood just below.
                item.bits_per_pixel = static_cast<uint8_t>(value);
                ++next;
            }
        }
        // Skipped after an offset fault, so that one doesn't bring a second complaint about the
        // words behind it. Just the first word left over is named.
        if (ok && next != w.size()) {
            fault("\"" + printable_name(w[next]) + "\" is not understood; " + shape);
            ok = false;
        }
        const std::string name = "name \"" + printable_name(item.name) + "\"";
        if (item.name.empty()) {
            fault("the name is empty");
            ok = false;
        } else if (item.name.size() > max_name_chars) {
            fault(name + " is longer than 11 characters");
            ok = false;
        } else if (!printable_ascii(item.name)) {
            fault(name + " holds bytes that are not printable ASCII");
            ok = false;
        }
        if (item.file.empty()) {
            fault("the file name is empty");
            ok = false;
        }
        // The name is recorded even if its line has faults, so a later repeat is still reported.
        // emplace keeps the existing entry, so a third use also points to the first line. Lines
        // that failed to split or had fewer than two words aren't recorded.
        const auto [seen, fresh] = first_line.emplace(item.name, line_number);
        if (!fresh) {
            fault(name + " is given twice (first at line " + std::to_string(seen->second) + ")");
            ok = false;
        }
        if (ok) manifest.items.push_back(item);
    }
    return manifest;
}

}  // namespace formats
