// SPDX-License-Identifier: MIT
// The layer rules over the tree's text: include lines, SDL's names, and the
// source lists of the CMakeLists.txt files.
#include "tests/tree/layer_rules.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace layer_rules {

namespace {

namespace fs = std::filesystem;

// The program's folders from the bottom up: each may include those before it.
constexpr std::array<std::string_view, 6> ladder{"runtime", "graphics", "music",
                                                 "piclib",  "scenes",   "control"};

// The C++ library headers a program folder may include: containers,
// algorithms and arithmetic. Everything else of the host (files, streams,
// clocks, threads, the C library's I/O and exits, libpng, SDL) is the
// platform's, reached through platform/platform.h.
constexpr std::array<std::string_view, 33> computing_headers{
    "algorithm", "array",     "bit",        "bitset",           "cassert",  "cctype",
    "climits",   "cmath",     "compare",    "concepts",         "cstddef",  "cstdint",
    "cstring",   "deque",     "functional", "initializer_list", "iterator", "limits",
    "list",      "map",       "memory",     "numeric",          "optional", "set",
    "span",      "stdexcept", "string",     "string_view",      "tuple",    "type_traits",
    "utility",   "variant",   "vector"};

// substr clamps its count, so a text shorter than the prefix compares unequal instead of throwing.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The first folder of a path, "" for a file at the root.
std::string_view top_folder(std::string_view path) {
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// The index on the ladder, 0 for "runtime" up to 5 for "control", so a larger number stands
// higher. A folder not on it gives -1, which judge_include reads both for the including file and
// for the header's folder.
int ladder_step(std::string_view folder) {
    const auto it = std::find(ladder.begin(), ladder.end(), folder);
    return it == ladder.end() ? -1 : int(it - ladder.begin());
}

// The closing slash in each prefix keeps a sibling such as "platform/sdl_extra/" from counting as
// the window's folder.
bool sdl_allowed(std::string_view path) {
    return starts_with(path, "platform/sdl/") || starts_with(path, "tests/platform/sdl/");
}

// What is wrong with one include line, or "" when it keeps the rules.
std::string judge_include(std::string_view path, bool quoted, std::string_view header) {
    // Judged ahead of the ladder, so <SDL.h> in a program folder is reported as SDL and not as
    // just another host header.
    const bool sdl_header = starts_with(header, "SDL") || starts_with(header, "SDL2/");
    if (sdl_header && !sdl_allowed(path)) return "SDL outside platform/sdl";

    const int step = ladder_step(top_folder(path));
    // Every path through this block returns, so the platform/pc rules further down are never
    // reached for a program folder.
    if (step >= 0) {
        if (!quoted) {
            const bool computing = std::find(computing_headers.begin(), computing_headers.end(),
                                             header) != computing_headers.end();
            return computing ? ""
                             : "a program folder includes the host header <" + std::string(header) +
                                   "> (reach the host through "
                                   "platform/platform.h)";
        }
        if (header == "platform/platform.h") return "";
        // A header written without a folder, such as "modes.h", gives "" here, is found on no
        // step, and is reported as outside the program's folders even when it lies beside the
        // including file.
        const std::string_view folder = top_folder(header);
        if (folder == "platform")
            return "a program folder includes " + std::string(header) +
                   " (only platform/platform.h of the platform)";
        const int included = ladder_step(folder);
        if (included < 0)
            return "a program folder includes " + std::string(header) +
                   " (outside the program's folders)";
        // For graphics/picture.cpp including "control/demo.h", step is 1 and included is 5, so it
        // is upward. Equal steps pass: a folder may include its own headers.
        if (included > step)
            return "an upward include: " + std::string(top_folder(path)) + " is beneath " +
                   std::string(folder);
        return "";
    }

    // Only the angle form needs this rule. A quoted "png.h" is refused by the next one, being
    // neither platform/platform.h nor beneath platform/pc/, while other angle headers are left
    // alone.
    if (starts_with(path, "platform/pc/") && !quoted && header == "png.h")
        return "platform/pc includes <png.h> (the host's PNG files are platform/capture's)";
    if (starts_with(path, "platform/pc/") && quoted && header != "platform/platform.h" &&
        !starts_with(header, "platform/pc/"))
        return "platform/pc includes " + std::string(header) +
               " (only itself and platform/platform.h)";
    return "";
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened comes back as an
// empty string, not as an error.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cache file marks a CMake build tree whatever its name is; the "build" prefix also covers
// names like "build-debug". check_tree asks this only of directories below the root, never of the
// root itself.
bool skipped_directory(const fs::path& dir) {
    const std::string name = dir.filename().string();
    return name.empty() || name[0] == '.' || starts_with(name, "build") || name == "node_modules" ||
           fs::exists(dir / "CMakeCache.txt");
}

bool is_source(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".cpp" || ext == ".h";
}

// Whether text names item as a whole word of a CMake list.
bool names(std::string_view text, std::string_view item) {
    // No '/' or '_' among the delimiters: "text.cpp" is thus not found inside "old_text.cpp" or
    // "sub/text.cpp", which are other files.
    constexpr std::string_view before = " \t\n(\"", after = " \t\n)\"";
    // After a partial match the search resumes one character on, so a whole word later in the same
    // list is still found.
    for (size_t at = text.find(item); at != std::string_view::npos; at = text.find(item, at + 1)) {
        const size_t end = at + item.size();
        const bool starts = at == 0 || before.find(text[at - 1]) != std::string_view::npos;
        const bool ends = end == text.size() || after.find(text[end]) != std::string_view::npos;
        if (starts && ends) return true;
    }
    return false;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}
// Spelled out as ranges because std::isalnum depends on the locale and is undefined for negative
// char values, which bytes outside ASCII can be.
bool word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text with the blanks at `at` skipped.
size_t skip_blanks(std::string_view text, size_t at) {
    while (at < text.size() && blank(text[at])) ++at;
    // May equal text.size(), so callers compare before indexing. Passing that value to substr is
    // still valid and yields an empty view.
    return at;
}

// The header is held without its quotes or brackets, as a copy that does not depend on the line it
// was cut from.
struct Include {
    bool quoted = false;
    std::string header;
};

// An include line: blanks, '#', blanks, "include", blanks, then "header" or <header>.
std::optional<Include> include_of(std::string_view line) {
    size_t at = skip_blanks(line, 0);
    // The first character after the blanks must be '#', so an include that is commented out, or
    // quoted inside a string in the middle of a line, is not taken for one.
    if (at >= line.size() || line[at] != '#') return std::nullopt;
    at = skip_blanks(line, at + 1);
    if (line.substr(at, 7) != "include") return std::nullopt;
    at = skip_blanks(line, at + 7);
    // Also turns away longer directives: in "#include_next <x>" the character found here is '_'.
    if (at >= line.size() || (line[at] != '"' && line[at] != '<')) return std::nullopt;
    const bool quoted = line[at] == '"';
    // In "#include <map>" the bracket is at 9 and its partner at 13, so the header is the 3
    // characters from 10. A missing partner or an empty name makes it no include.
    const size_t end = line.find(quoted ? '"' : '>', at + 1);
    if (end == std::string_view::npos || end == at + 1) return std::nullopt;
    return Include{quoted, std::string(line.substr(at + 1, end - at - 1))};
}

// A call of an SDL function: SDL_ and a letter, the name, blanks, '('.
bool calls_sdl(std::string_view line) {
    // The test is textual: a call written in a comment or a string literal counts like one in
    // code.
    for (size_t at = line.find("SDL_"); at != std::string_view::npos;
         at = line.find("SDL_", at + 1)) {
        // A word character in front means that "SDL_" is only the middle of a longer identifier,
        // such as MY_SDL_Init.
        if (at > 0 && word_char(line[at - 1])) continue;
        size_t end = at + 4;
        if (end >= line.size() || !word_char(line[end]) || (line[end] >= '0' && line[end] <= '9'))
            continue;
        while (end < line.size() && word_char(line[end])) ++end;
        end = skip_blanks(line, end);
        // Without the parenthesis it is a type or a constant, or a name in prose, and the search
        // goes on along the line.
        if (end < line.size() && line[end] == '(') return true;
    }
    return false;
}

// Each line of text with its 1-based number.
template <typename Visit>
void for_each_line(std::string_view text, Visit visit) {
    int number = 1;
    // The bound is <= so that empty text still gets one visit, and text ending in a newline gets a
    // last, empty line. For "a\nb" the visits are 1 "a" and 2 "b"; start then becomes 4, past the
    // size of 3, and the loop ends.
    for (size_t start = 0; start <= text.size(); ++number) {
        const size_t end = std::min(text.find('\n', start), text.size());
        visit(number, text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

// The path must be relative to the root and use '/', since folders are recognised by comparing
// text. A line yields at most one breach, and the breaches come in line order.
std::vector<Breach> check_source(std::string_view path, std::string_view text) {
    std::vector<Breach> breaches;
    for_each_line(text, [&](int number, std::string_view line) {
        if (const auto include = include_of(line)) {
            const std::string what = judge_include(path, include->quoted, include->header);
            if (!what.empty()) breaches.push_back({std::string(path), number, what});
        } else if (!sdl_allowed(path) && calls_sdl(line)) {
            breaches.push_back({std::string(path), number, "SDL outside platform/sdl"});
        }
    });
    return breaches;
}

std::vector<Breach> check_cmake(std::string_view path, std::string_view text) {
    if (starts_with(path, "platform/sdl/")) return {};
    bool found = text.find("SDL2::") != std::string_view::npos;
    for (size_t at = text.find("find_package"); at != std::string_view::npos;
         at = text.find("find_package", at + 1)) {
        size_t next = skip_blanks(text, at + 12);
        if (next >= text.size() || text[next] != '(') continue;
        next = skip_blanks(text, next + 1);
        // 12 is the length of "find_package". The name is compared by its first four characters
        // only, so SDL2_image would count as well.
        if (text.substr(next, 4) == "SDL2") found = true;
    }
    if (!found) return {};
    return {{std::string(path), 0, "SDL's package outside platform/sdl"}};
}

// Works in two passes. The walk judges each file and gathers the .cpp paths and the list texts;
// only then are sources matched to lists, because directory order is unspecified and a list may
// turn up after the sources it names.
std::vector<Breach> check_tree(const fs::path& root) {
    std::vector<Breach> breaches;
    std::vector<std::string> sources;          // every .cpp, relative to root
    std::map<std::string, std::string> lists;  // a CMakeLists.txt's folder ("" for root): text
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_directory()) {
            // Has to be set before the iterator advances, as the increment is what would descend
            // into the directory.
            if (skipped_directory(it->path())) it.disable_recursion_pending();
            continue;
        }
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (it->path().filename() == "CMakeLists.txt") {
            const std::string text = read_file(it->path());
            const auto found = check_cmake(rel, text);
            breaches.insert(breaches.end(), found.begin(), found.end());
            // "graphics/CMakeLists.txt" is stored under "graphics", the root's own list under "".
            lists[fs::path(rel).parent_path().generic_string()] = text;
        } else if (is_source(it->path())) {
            const std::string text = read_file(it->path());
            const auto found = check_source(rel, text);
            breaches.insert(breaches.end(), found.begin(), found.end());
            for_each_line(text, [&](int number, std::string_view line) {
                const auto include = include_of(line);
                // Looked up from the root alone, not beside the including file. It applies in
                // every folder and adds to check_source's findings, so one line can be reported
                // twice.
                if (include && include->quoted && !fs::exists(root / include->header))
                    breaches.push_back(
                        {rel, number, "\"" + include->header + "\" is no path from the root"});
            });
            if (it->path().extension() == ".cpp") sources.push_back(rel);
        }
    }
    // A source is named by the CMakeLists.txt of a folder above it, relative
    // to that folder, or by any of them from the project's root.
    for (const std::string& source : sources) {
        bool named = false;
        for (const auto& [folder, text] : lists) {
            // The added slash keeps a folder "scene" from passing as a parent of "scenes/a.cpp".
            const bool above = folder.empty() || starts_with(source, folder + "/");
            // For graphics/text.cpp and the folder "graphics", 8 + 1 characters are dropped,
            // leaving "text.cpp" as that list would write it.
            if (above && names(text, folder.empty() ? source : source.substr(folder.size() + 1)))
                named = true;
            if (names(text, "${PROJECT_SOURCE_DIR}/" + source)) named = true;
        }
        if (!named) breaches.push_back({source, 0, "no CMakeLists.txt names this source"});
    }
    std::sort(breaches.begin(), breaches.end(), [](const Breach& a, const Breach& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return breaches;
}

std::string describe(const Breach& breach) {
    return breach.file + ":" + std::to_string(breach.line) + ": " + breach.what;
}

}  // namespace layer_rules
