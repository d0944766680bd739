// SPDX-License-Identifier: MIT
// Files for the tests: whole files in and out, and a fresh temporary
// directory that goes with its contents when the test is done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tinsel_test {

using Bytes = std::vector<uint8_t>;

void write_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
// The whole file; throws std::runtime_error naming it when it cannot be read.
Bytes read_bytes(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);
// The whole file, or nothing when there is none.
std::optional<Bytes> maybe_read_bytes(const std::filesystem::path& path);

// A new directory under the system's temporary directory, named after label;
// removed with everything in it on destruction.
class TempDir {
  public:
    explicit TempDir(std::string_view label = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace tinsel_test
