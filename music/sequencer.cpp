// SPDX-License-Identifier: MIT
// The tick sequencer on the timer's user hook.
#include "music/sequencer.h"

namespace music {
namespace {

constexpr uint8_t timer_hook = 0x1C;
constexpr uint16_t pic_port = 0x20;
constexpr uint8_t end_of_interrupt = 0x20;
constexpr uint16_t timer0_port = 0x40;
constexpr uint16_t timer2_port = 0x42;
constexpr uint16_t timer_control_port = 0x43;
constexpr uint8_t timer0_square_wave = 0x36;  // channel 0, low then high byte, mode 3
constexpr uint16_t speaker_port = 0x61;
constexpr uint8_t speaker_bits = 0x03;  // bit 0 timer-2 gate, bit 1 speaker data

const SongHeader* header = &song;
std::span<const uint8_t> items = melody();
std::span<const uint16_t, 64> divisors = note_divisors;

void set_timer0(uint16_t divisor) {
    platform::out(timer_control_port, timer0_square_wave);
    platform::out(timer0_port, uint8_t(divisor));
    platform::out(timer0_port, uint8_t(divisor >> 8));
}

void speaker_on() {
    platform::out(speaker_port, platform::in(speaker_port) | speaker_bits);
}
void speaker_off() {
    platform::out(speaker_port, uint8_t(platform::in(speaker_port) & ~speaker_bits));
}

uint16_t word_at(uint16_t position) {
    return uint16_t(items[position] | (items[uint16_t(position + 1)] << 8));
}

enum class Item { sounding, glide, stopped };

// Reads items until one that takes time: selects and the end-marker jump
// take none, so they loop within the tick.
Item read_item() {
    for (;;) {
        ms.step_position = 0;
        const uint16_t word = word_at(ms.position);
        ms.position += 2;
        if (word == end_marker) {
            if (ms.loop_flag == 0) {
                music_stop();
                return Item::stopped;
            }
            ms.position = ms.loop_position;
            continue;
        }
        const uint8_t first = uint8_t(word);
        const uint8_t second = uint8_t(word >> 8);
        switch (first & 0xC0) {
            case 0x00:
                ms.note_length = second;
                ms.divisor = divisors[first];
                ms.note_ticks = ms.note_length;
                return Item::sounding;
            case 0x40:
                ms.position -= 1;
                ms.divisor = divisors[first - 0x40];
                ms.note_ticks = ms.note_length;
                return Item::sounding;
            case 0x80: {
                ms.note_length = second;
                ms.divisor = divisors[first - 0x80];
                ms.note_ticks = ms.note_length;
                // The target's byte is read again as the next item. Lengths are
                // 1 to 255: the melody's test holds that, the tick does not check.
                const uint16_t target = divisors[items[ms.position] & 0x3F];
                if (target >= ms.divisor) {
                    ms.glide_step = int16_t(uint16_t(target - ms.divisor) / ms.note_ticks);
                } else {
                    ms.glide_step = int16_t(-int(uint16_t(ms.divisor - target) / ms.note_ticks));
                }
                ms.gliding = 0xFF;
                return Item::glide;
            }
            default:
                ms.articulation = header->articulation[first - 0xC0];
                ms.position -= 1;
                continue;
        }
    }
}

void articulation_step() {
    const uint8_t step = ms.articulation[ms.step_position++];
    ms.step_ticks = step & 0x0F;
    switch (step >> 4) {
        case 0x0:
            break;
        case 0xF:
            ms.gate = 2;
            break;
        default:
            ms.divisor = pitch_step(ms.divisor, step);
            break;
    }
}

}  // namespace

void play_song(const SongHeader& song_header, std::span<const uint8_t> melody_items,
               std::span<const uint16_t, 64> note_table) {
    header = &song_header;
    items = melody_items;
    divisors = note_table;
}

void play_default_song() {
    play_song(song, melody());
}

void music_install() {
    platform::cli();
    ms.saved_hook = platform::dos_get_vector(timer_hook);
    platform::dos_set_vector(timer_hook, music_tick);
    ms.playing = 0;
    platform::sti();
}

// One field per store, in this order: a tick in the middle either runs the
// note under way on or reads the first item with the previous table.
void music_start() {
    ms.position = header->melody_start;
    ms.articulation = header->articulation[0];
    ms.loop_position = header->loop_position;
    ms.step_ticks = 0;
    ms.note_ticks = 0;
    ms.playing = 0xFF;
    ms.loop_flag = 0xFF;
    set_timer0(header->tick_divisor);
}

void music_tick() {
    platform::sti();
    platform::out(pic_port, end_of_interrupt);
    if (ms.playing == 0) return;

    bool first_glide_tick = false;
    if (ms.note_ticks == 0) {
        ms.step_ticks = 0;
        ms.gliding = 0;
        ms.gate = 0;
        const Item item = read_item();
        if (item == Item::stopped) return;
        first_glide_tick = item == Item::glide;
    }
    // The first tick of a glide sounds its start and takes no step.
    if (!first_glide_tick) {
        if (ms.gliding) {
            ms.divisor = uint16_t(ms.divisor + ms.glide_step);
        } else if (ms.step_ticks == 0) {
            articulation_step();
        }
    }
    // Both wrap: a step ticks of 0 becomes 255, so no further step comes in this note.
    ms.note_ticks = uint8_t(ms.note_ticks - 1);
    ms.step_ticks = uint8_t(ms.step_ticks - 1);

    if (ms.gate == 0) {
        speaker_on();
        ms.gate = 1;
    } else if (ms.gate == 2) {
        speaker_off();
        ms.gate = 1;
    }
    platform::out(timer2_port, uint8_t(ms.divisor));
    platform::out(timer2_port, uint8_t(ms.divisor >> 8));
}

// Playing is cleared before the speaker and the timer are touched, so a tick
// in between does nothing.
void music_stop() {
    ms.playing = 0;
    speaker_off();
    set_timer0(0);
}

void music_remove() {
    platform::cli();
    // Safe form: only a vector that music_install saved is put back. A
    // Ctrl-Break taken at its own 35h call runs the handler before the save,
    // and a null tick vector would crash the machine at the next tick.
    if (ms.saved_hook) platform::dos_set_vector(timer_hook, ms.saved_hook);
    set_timer0(0);
    platform::sti();
}

void music_toggle_loop() {
    ms.loop_flag = uint8_t(~ms.loop_flag);
}

uint8_t music_playing() {
    return ms.playing;
}

// Each look at the flag is a short loop pass; the tick clears the flag.
void music_wait() {
    while (ms.playing != 0) platform::spend(platform::Work::delay_pass);
}

}  // namespace music
