// SPDX-License-Identifier: MIT
#include "app/settings.h"

#include <set>

namespace app {
namespace {

// Counting '\r' as a blank lets a file with CRLF line ends parse like one with LF alone.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The line without its comment.
std::string_view without_comment(std::string_view line) {
    // A '#' inside a word stays: "a=b#c" is kept whole, while "a=b #c" is cut to "a=b " and
    // trimmed by the caller.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || blank(line[i - 1]) || trimmed(line.substr(0, i)).empty()))
            return line.substr(0, i);
    return line;
}

}  // namespace

std::optional<std::vector<Setting>> parse_settings(std::string_view text, std::string& error) {
    std::vector<Setting> settings;
    std::set<std::string, std::less<>> seen;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without '\n' has end at npos: raw takes the rest, and the empty text ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so messages give the file's own line
        // numbers.
        ++number;
        const std::string_view line = trimmed(without_comment(raw));
        if (line.empty()) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        // Only the first '=' splits, so "a = b=c" gives the value "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("not \"option = value\"");
        const std::string_view key = trimmed(line.substr(0, eq));
        const std::string_view value = trimmed(line.substr(eq + 1));
        if (key.empty()) return fail("no option before '='");
        if (value.empty()) return fail(std::string(key) + " has no value");
        if (!seen.insert(std::string(key)).second) return fail(std::string(key) + " is set twice");
        // Copied into strings, since key and value are views into the caller's text.
        settings.push_back({std::string(key), std::string(value), number});
    }
    return settings;
}

}  // namespace app
