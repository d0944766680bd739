// SPDX-License-Identifier: MIT
// The score language of the melody and its compiler to melody items.
//
// A score is words separated by blanks; a word that starts with '#' starts a
// comment to the line's end.
//   A4:12  C#5:q  Bb3:e.  a note: letter, optional # or b, octave (A4 = 440 Hz),
//                         then ':' and its length in ticks or as a note value:
//                         w 48, h 24, q 12, e 6, s 3, t 4 (eighth triplet),
//                         a '.' after the value adds half. Without ':' the note
//                         takes the length of the note before it.
//   ...!                  write the note in full even when its length repeats
//   ...~                  a glide from this note to the next item's note
//   @0 @1 @2              the articulation table from the next note on
//   loop                  playing resumes here after the end (a note must follow)
//   bar 48                the length of a bar in ticks, checked at every '|'
//   |                     a bar line; 'bar 0' turns the check off
// The end of the score is the end marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scorec {

struct Compiled {
    std::vector<uint8_t> bytes;  // the items and the end marker
    uint16_t loop_position = 0;
    // Figures of the tune, for the build's report.
    uint32_t intro_items = 0, intro_ticks = 0, total_ticks = 0;
    uint32_t notes = 0, short_notes = 0, glides = 0, selects = 0;
    uint8_t lowest_note = 63, highest_note = 0;
    std::vector<uint8_t> lengths;  // the lengths used, ascending
};

struct Error {
    int line;
    std::string reason;
};

// Either the melody or the first fault found.
struct Result {
    bool ok = false;
    Compiled melody;
    Error error;
};

Result compile(std::string_view text);

// Note number of a name such as "C#5" (A4 = 40), or -1.
int note_number(std::string_view name);

}  // namespace scorec
