// SPDX-License-Identifier: MIT
// Library files and picture files as bytes on the host: the writer pltool
// uses, and readers that follow the program's own loading rules, so that a
// tool can tell what the program would make of a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/libformat.h"

namespace formats {

// ---- Library files. ----
struct LibraryItem {
    std::string name;
    PictureData picture;
    Form form = Form::automatic;
};
// Checks the names (1 to 11 characters, printable ASCII, unique, letter case
// counting) and the count; records follow the directory in the given order.
std::vector<uint8_t> build_library(std::span<const LibraryItem> items);

struct DirectoryEntry {
    uint32_t offset = 0;
    std::string name;             // up to the NUL, or the whole field
    bool name_terminated = true;  // a NUL within the 12-byte field
};
struct Directory {
    uint32_t length = 0;  // the length word (0 when the file is shorter than 2 bytes)
    std::vector<DirectoryEntry> entries;  // in order, up to the terminating entry
    bool terminated = false;              // an entry with offset 0 within the kept area
    std::vector<std::string> problems;    // what makes the directory malformed
};
// Reads the directory as the program does: what fits the 4,098-byte area.
Directory read_directory(std::span<const uint8_t> file);

struct Record {
    Form form = Form::stored;           // stored or packed
    uint32_t file_bytes = 0;            // the record's length in the file, by its first word
    PictureData picture;                // as the program would load it
    std::vector<std::string> problems;  // why the program would not load it, or loads it short
    bool loads = false;                 // pload would return a picture
};
// The record at offset, with the program's loading rules.
Record read_record(std::span<const uint8_t> file, uint32_t offset);

// ---- Picture files ("dealer.pic"): one stored record. ----
std::vector<uint8_t> picture_file(const PictureData& picture);
// Throws FormatError when the bytes are not one whole stored record.
PictureData read_picture_file(std::span<const uint8_t> file);

}  // namespace formats
