// SPDX-License-Identifier: MIT
// The program's open files: DOS's handle table of the process (0-4 are the
// devices, 5-19 the files), each over a host file of the demo directory or
// Config::data_dir, or over the built-in default data; and the two host
// directories, opened at their first use. The calls are the platform
// functions of files.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/pc/host_dir.h"

namespace pc {

constexpr int first_handle = 5;
constexpr int handle_count = 20;

struct OpenFile {
    std::string name;
    int host = -1;                     // a descriptor in the demo directory or Config::data_dir
    HostDir* dir = nullptr;            // of host
    std::string spelling;              // of host, in dir
    std::span<const uint8_t> builtin;  // default data in memory
    bool builtin_file = false;
    bool can_read = false;
    bool can_write = false;
    bool written = false;  // synced to the disk at its close
    int64_t position = 0;
};

struct Files {
    Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    ~Files() { close_all(); }

    // The lowest free handle, or -1.
    int free_handle() const;
    // The open file of a handle, or null.
    OpenFile* of(int handle);
    // Takes the file into the lowest free handle; -1 (and the file closed) when none is free.
    int install(OpenFile file);
    // False when a written file could not be synced to the disk.
    bool close(int handle);
    void close_all();
    int open_count() const;

    std::array<OpenFile, handle_count> files{};
    std::array<bool, handle_count> open{};
    std::optional<HostDir> demo_dir, data_dir;
};

}  // namespace pc
