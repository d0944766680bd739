// SPDX-License-Identifier: MIT
// The score compiler: words to events, events to melody items.
#include "tools/scorec/score.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

namespace scorec {
namespace {

// Compiles a text score into the bytes of a melody. compile runs parse, which splits the text into
// words and lets Parser turn them into events, and then encode, which writes the events as items
// and gathers the totals. Parser carries the running length and the bar count from word to word;
// encode separately tracks the length and table in force in the output. The first fault in either
// is thrown by fail and caught in compile, so a result holds at most one error.
struct Event {
    enum class Kind { note, glide, select, loop } kind;
    int line;
    uint8_t note = 0;
    // For notes and glides this is 1 to 255, checked in Parser::note; select and loop events leave
    // it 0.
    uint16_t length = 0;
    // Set by '!': the note is written with its length even where the short form would do.
    bool full = false;
    uint8_t table = 0;
};

// Not derived from std::exception. compile catches this type alone, so other exceptions, such as a
// failed allocation, pass through to its caller.
struct Fault {
    Error error;
};

// Never returns, so callers can use a value straight after its check without an else.
[[noreturn]] void fail(int line, std::string reason) {
    throw Fault{{line, std::move(reason)}};
}

// The whole word must be a number. Empty text, a leading '+', trailing characters and values too
// large for int give nullopt; a minus sign is accepted, so callers test the range themselves.
std::optional<int> number(std::string_view word) {
    int value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// A length in ticks, or a note value with a quarter of 12 ticks.
int parse_length(std::string_view text, int line) {
    // Passed on without a range check, even 0 or a negative number; note() tests the length it
    // ends up with.
    if (auto ticks = number(text)) return *ticks;
    std::string_view value = text;
    bool dotted = false;
    // Only a single letter can be dotted, so "12." is an unknown length.
    if (value.size() == 2 && value[1] == '.') {
        dotted = true;
        value.remove_suffix(1);
    }
    int ticks = 0;
    if (value == "w")
        ticks = 48;
    else if (value == "h")
        ticks = 24;
    else if (value == "q")
        ticks = 12;
    else if (value == "e")
        ticks = 6;
    else if (value == "s")
        ticks = 3;
    else if (value == "t" && !dotted)
        ticks = 4;
    else
        fail(line, "unknown length \"" + std::string(text) + "\"");
    // Half is rounded down: "q." is 12 + 6 = 18 ticks and "s." is 3 + 1 = 4.
    return dotted ? ticks + ticks / 2 : ticks;
}

struct Parser {
    std::vector<Event> events;
    int length = 0;  // of the last note, taken by a note written without one
    // 0 means that bar lines are not checked.
    int bar_ticks = 0;
    int ticks_in_bar = 0;

    // w must not be empty, since its first character is read; parse sees to that. Setting
    // took_next tells parse that next was used up as an argument. A word that matches no mark is
    // taken as a note.
    void word(std::string_view w, int line, std::string_view next, bool& took_next) {
        if (w == "|") {
            // The count runs from the previous bar line or "bar" word. After "bar 48", four
            // quarters pass and three give "bar of 36 ticks, not 48".
            if (bar_ticks != 0 && ticks_in_bar != bar_ticks) {
                fail(line, "bar of " + std::to_string(ticks_in_bar) + " ticks, not " +
                               std::to_string(bar_ticks));
            }
            ticks_in_bar = 0;
            return;
        }
        if (w == "bar") {
            // next is empty at the end of a row, so the length must stand on the same line. "bar
            // 0" turns the check off.
            const auto ticks = number(next);
            if (!ticks || *ticks < 0) fail(line, "\"bar\" needs a length in ticks");
            bar_ticks = *ticks;
            ticks_in_bar = 0;
            took_next = true;
            return;
        }
        if (w == "loop") {
            events.push_back({Event::Kind::loop, line});
            return;
        }
        if (w[0] == '@') {
            const auto table = number(w.substr(1));
            if (!table || *table < 0 || *table > 2) {
                fail(line, "articulation \"" + std::string(w) + "\": tables are @0, @1 and @2");
            }
            events.push_back({Event::Kind::select, line, 0, 0, false, uint8_t(*table)});
            return;
        }
        note(w, line);
    }

    void note(std::string_view w, int line) {
        Event e{Event::Kind::note, line};
        std::string_view body = w;
        // Suffixes come off the end in either order. With both '~' and '!' the event is a glide,
        // which carries its length anyway.
        for (;;) {
            if (body.ends_with('~')) {
                e.kind = Event::Kind::glide;
            } else if (body.ends_with('!')) {
                e.full = true;
            } else {
                break;
            }
            body.remove_suffix(1);
        }
        std::string_view name = body;
        const size_t colon = body.find(':');
        if (colon != std::string_view::npos) {
            name = body.substr(0, colon);
            // The length stays in force for the notes after it: in "A4:q B4" both last 12 ticks.
            length = parse_length(body.substr(colon + 1), line);
        } else if (length == 0) {
            fail(line, "the first note needs a length");
        }
        const int n = note_number(name);
        if (n == -2) fail(line, "\"" + std::string(w) + "\" is not a note");
        // 63 is the largest value of 6 bits, which leaves the top two bits of an item's first byte
        // free for encode to mark its kind.
        if (n < 3 || n > 63) {
            fail(line, "note " + std::string(name) + " is outside the note table (G#1 to G#6)");
        }
        // The length is written as a single byte. Testing it here covers tick counts and note
        // values alike.
        if (length < 1 || length > 255) {
            fail(line, "length " + std::to_string(length) + " is outside 1 to 255 ticks");
        }
        e.note = uint8_t(n);
        e.length = uint16_t(length);
        ticks_in_bar += length;
        events.push_back(e);
    }
};

std::vector<Event> parse(std::string_view text) {
    Parser parser;
    int line = 1;
    size_t start = 0;
    // With <=, an empty text still makes one pass; start = end + 1 then moves beyond the end and
    // stops the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(start, end - start);
        // A comment starts at a '#' that begins a word; C#5 is a note.
        for (size_t h = 0; h < row.size(); ++h) {
            if (row[h] == '#' && (h == 0 || row[h - 1] == ' ' || row[h - 1] == '\t')) {
                row = row.substr(0, h);
                break;
            }
        }
        std::vector<std::string_view> words;
        size_t i = 0;
        // A carriage return counts as a blank, so lines ending in CR LF split into the same words.
        while (i < row.size()) {
            while (i < row.size() && (row[i] == ' ' || row[i] == '\t' || row[i] == '\r')) ++i;
            const size_t from = i;
            while (i < row.size() && row[i] != ' ' && row[i] != '\t' && row[i] != '\r') ++i;
            // Trailing blanks leave from equal to i; skipping that case keeps empty words away
            // from Parser::word.
            if (i > from) words.push_back(row.substr(from, i - from));
        }
        for (size_t w = 0; w < words.size(); ++w) {
            bool took_next = false;
            parser.word(words[w], line, w + 1 < words.size() ? words[w + 1] : "", took_next);
            if (took_next) ++w;
        }
        start = end + 1;
        ++line;
    }
    return parser.events;
}

// The top two bits of an item's first byte tell its kind: 0x00 a note with a length byte, 0x40 a
// note that keeps the last length, 0x80 a glide with a length byte, 0xC0 a table select. Two 0xFF
// bytes end the melody.
Compiled encode(const std::vector<Event>& events, int last_line) {
    Compiled out;
    std::vector<uint8_t>& bytes = out.bytes;
    // -1 equals no length, so the first note is always written with its own.
    int last_length = -1;
    bool loop_seen = false, loop_next = false, sound_after_loop = false;
    int loop_line = 0;
    uint8_t table = 0, table_at_loop = 0;
    uint32_t ticks = 0;
    std::set<uint8_t> lengths;
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.kind == Event::Kind::loop) {
            if (loop_seen) fail(e.line, "a second loop mark");
            loop_seen = loop_next = true;
            loop_line = e.line;
            // The byte offset of the next item. The cast cannot lose anything in a finished
            // melody, since the size test at the end refuses longer ones.
            out.loop_position = uint16_t(bytes.size());
            table_at_loop = table;
            continue;
        }
        if (loop_next && e.kind != Event::Kind::note) {
            fail(e.line, "the loop mark must be followed by a note");
        }
        // Counts selects as well as notes and glides, up to the loop mark.
        if (!loop_seen) ++out.intro_items;
        switch (e.kind) {
            case Event::Kind::select:
                bytes.push_back(uint8_t(0xC0 | e.table));
                table = e.table;
                ++out.selects;
                // Skips the bookkeeping below the switch: a select takes no ticks and leaves the
                // last length in force, so a short note may follow it.
                continue;
            case Event::Kind::glide:
                if (i + 1 == events.size()) {
                    fail(e.line, "a glide needs an item after it to glide to");
                }
                bytes.push_back(uint8_t(0x80 | e.note));
                bytes.push_back(uint8_t(e.length));
                ++out.glides;
                break;
            case Event::Kind::note:
                // The loop's first note carries its length: it is also reached
                // from the end, where another length is in force.
                if (e.length == last_length && !e.full && !loop_next) {
                    // A4:q A4:q C5:e becomes 28 0C, 68, 2B 06 in hex: the second A4 repeats the
                    // length and needs one byte, while C5 brings a new one.
                    bytes.push_back(uint8_t(0x40 | e.note));
                    ++out.short_notes;
                } else {
                    bytes.push_back(e.note);
                    bytes.push_back(uint8_t(e.length));
                    ++out.notes;
                }
                break;
            default:
                break;
        }
        // Glides set this too, so a note after a glide of equal length can be short.
        last_length = e.length;
        loop_next = false;
        if (loop_seen) sound_after_loop = true;
        ticks += e.length;
        if (!loop_seen) out.intro_ticks = ticks;
        lengths.insert(uint8_t(e.length));
        out.lowest_note = std::min(out.lowest_note, e.note);
        out.highest_note = std::max(out.highest_note, e.note);
    }
    // Catches a loop mark that is the last event, which the test inside the loop does not see.
    if (loop_next) fail(loop_line, "the loop mark must be followed by a note");
    if (ticks == 0) fail(last_line, "the score has no notes");
    if (loop_seen && !sound_after_loop) fail(loop_line, "nothing sounds after the loop mark");
    // The jump back does not restore the table. With @1 before the loop mark and @2 after it, the
    // second pass would start under @2.
    if (loop_seen && table != table_at_loop) {
        fail(last_line, "table @" + std::to_string(table) + " is in force at the end but @" +
                            std::to_string(table_at_loop) +
                            " at the loop mark: the passes would not sound alike");
    }
    // Without a loop mark the counters have run over the whole score, so they are cleared.
    if (!loop_seen) out.intro_items = 0, out.intro_ticks = 0;
    // 0xFF cannot begin an item, because selects go no further than 0xC2. Both bytes count towards
    // the size limit below.
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
    if (bytes.size() > 0xFFFF) fail(last_line, "the melody is longer than 65,535 bytes");
    out.total_ticks = ticks;
    out.lengths.assign(lengths.begin(), lengths.end());
    return out;
}

}  // namespace

int note_number(std::string_view name) {
    // Semitones above C, because octave numbers change at C and not at A.
    static constexpr int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -2;
    int pitch = semitone[name[0] - 'A'];
    size_t i = 1;
    // The pitch may leave 0 to 11 and carries into the next octave: Cb4 gives 60 - 1 - 29 = 30,
    // the same as B3.
    if (name[i] == '#')
        ++pitch, ++i;
    else if (name[i] == 'b')
        --pitch, ++i;
    const auto octave = number(name.substr(i));
    if (!octave || *octave < 0 || *octave > 9) return -2;
    // Note 40 is A4: a MIDI number less 29.
    return 12 * (*octave + 1) + pitch - 29;
}

Result compile(std::string_view text) {
    Result result;
    // Faults found at the end are reported at the last line.
    const int newlines = int(std::count(text.begin(), text.end(), '\n'));
    // A final newline ends the last line and does not start another: "a\nb" and "a\nb\n" both give
    // 2.
    const int last_line = std::max(1, text.ends_with('\n') ? newlines : newlines + 1);
    try {
        result.melody = encode(parse(text), last_line);
        // Reached only when both stages return; after a fault ok is not set here and error holds
        // the line and reason.
        result.ok = true;
    } catch (const Fault& fault) {
        result.error = fault.error;
    }
    return result;
}

}  // namespace scorec
