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

int plopen(std::string_view base);
graphics::Picture pload(std::string_view name);
bool plfind(std::string_view name);
graphics::Picture plread(int handle);
graphics::Picture pread(int handle);
void punpack(uint16_t stream, uint16_t stream_end, uint16_t destination);

}  // namespace piclib
