// SPDX-License-Identifier: MIT
// Picture libraries: open one by its base name, load pictures from it by name.
//
// Library file ("<base>.pl"), little-endian:
//
//   offset  size  content
//   0       2     D: length of the directory in bytes
//   2       D     PicDirEntry records, ended by one whose record offset is 0
//   ...           picture records at the offsets the entries give
//
// PicDirEntry, 16 bytes: record offset (4, from the start of the file; 0 ends
// the directory), name (12, ASCII, ended by a NUL within the field).
//
// A record is in stored form (byte 10 is its bits per pixel: the Picture
// exactly as in memory) or packed form (byte 10 is 0xFF):
//
//   offset  size  field
//   0       2     12 + L, the record's length in the file
//   2       8     width, height, x offset, y offset
//   10      1     0xFF
//   11      1     bits per pixel
//   12      L     run-length stream: the escape byte E, then tokens
//                   b (not E)        b once
//                   E n v (n 1-255)  v n times
//                   E 0 lo hi v      v (lo + 256 hi) times
//
// A packed record is unpacked inside its own Picture block: the stream is
// read into the block's tail and unpacked forward from the pixel data.
// Every failure to get a picture ends the program (pload, plopen).
#pragma once

#include <cstdint>
#include <string_view>

#include "graphics/picture.h"

namespace piclib {

struct PicLibrary {
    int handle = -1;           // the open library file, or -1
    uint16_t found_entry = 0;  // data-area address of the entry the last lookup found
};
inline PicLibrary library{};

// Opens "<base>.pl" (closing the library open before) and reads its
// directory into runtime::directory_area; "Pic Library Not Found" otherwise.
int plopen(std::string_view base);
// The named picture of the open library in a new block the caller releases;
// "Can't PLOAD <name>" otherwise.
graphics::Picture pload(std::string_view name);
// Looks the name up (letter case counting, the first of equal names) and
// moves the library file to its record.
bool plfind(std::string_view name);
// The record at the file's position, either form; 0 when it is not one.
graphics::Picture plread(int handle);
// A stored record at the file's position; 0 when it is not one.
graphics::Picture pread(int handle);
// Unpacks the stream [stream, stream_end), escape byte first, into
// [destination, destination_end), the two areas may overlap as the loader
// lays them out. Returns the bytes written; the rest of the destination is
// left as it was.
uint16_t punpack(uint16_t stream, uint16_t stream_end, uint16_t destination,
                 uint16_t destination_end);

}  // namespace piclib
