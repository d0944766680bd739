// SPDX-License-Identifier: MIT
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tinsel_test {

namespace fs = std::filesystem;

// Moves whole files as byte vectors, with the text functions as conversions over the byte ones,
// and makes scratch directories with mkdtemp. Failures throw std::runtime_error, except that
// maybe_read_bytes returns nothing when the file cannot be opened.
void write_bytes(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void write_text(const fs::path& path, std::string_view text) {
    write_bytes(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<Bytes> maybe_read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes read_bytes(const fs::path& path) {
    std::optional<Bytes> bytes = maybe_read_bytes(path);
    if (!bytes) throw std::runtime_error("cannot read " + path.string());
    return std::move(*bytes);
}

std::string read_text(const fs::path& path) {
    const Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TempDir::TempDir(std::string_view label) {
    std::string pattern =
        (fs::temp_directory_path() / ("tinsel-" + std::string(label) + "-XXXXXX")).string();
    // mkdtemp overwrites the six X characters in place, so pattern holds the real directory name
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // Filesystem errors land in error and are dropped; an exception leaving a destructor would end
    // the whole test process.
    fs::remove_all(path_, error);
}

}  // namespace tinsel_test
