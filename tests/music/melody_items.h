// SPDX-License-Identifier: MIT
// Test helper: the melody decoded item by item, as the sequencer reads it,
// with the tick each item starts at and the articulation table in force.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace music_test {

struct MelodyItem {
    enum class Kind { note, short_note, glide, select, end } kind;
    uint16_t position;
    uint8_t note = 0;    // note number, or the table of a select
    uint8_t length = 0;  // ticks, for the sounding kinds
    uint8_t table = 0;   // the articulation in force when it sounds
    uint32_t start_tick = 0;
    bool sounds() const {
        return kind == Kind::note || kind == Kind::short_note || kind == Kind::glide;
    }
};

// From the start to the end marker (included), one pass.
inline std::vector<MelodyItem> decode(std::span<const uint8_t> m, uint16_t start = 0) {
    std::vector<MelodyItem> items;
    uint16_t p = start;
    uint8_t length = 0, table = 0;
    uint32_t tick = 0;
    for (;;) {
        if (p >= m.size()) throw std::out_of_range("melody runs off its end");
        MelodyItem item{MelodyItem::Kind::end, p};
        item.start_tick = tick;
        const uint8_t first = m[p];
        if (p + 1u < m.size() && first == 0xFF && m[p + 1] == 0xFF) {
            items.push_back(item);
            return items;
        }
        switch (first & 0xC0) {
            case 0x00:
                item.kind = MelodyItem::Kind::note;
                item.note = first;
                length = item.length =
                    m[p + 1u < m.size() ? p + 1
                                        : throw std::out_of_range("melody runs off its end")];
                p += 2;
                break;
            case 0x40:
                item.kind = MelodyItem::Kind::short_note;
                item.note = first & 0x3F;
                item.length = length;
                p += 1;
                break;
            case 0x80:
                item.kind = MelodyItem::Kind::glide;
                item.note = first & 0x3F;
                length = item.length =
                    m[p + 1u < m.size() ? p + 1
                                        : throw std::out_of_range("melody runs off its end")];
                p += 2;
                break;
            default:
                item.kind = MelodyItem::Kind::select;
                item.note = first & 0x3F;
                table = item.note;
                p += 1;
                break;
        }
        item.table = table;
        tick += item.sounds() ? item.length : 0;
        items.push_back(item);
    }
}

}  // namespace music_test
