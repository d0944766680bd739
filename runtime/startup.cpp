// SPDX-License-Identifier: MIT
// The start-up: memory check, the heap's limits, the command line, the entry.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/heap.h"
#include "runtime/runtime.h"
#include "runtime/startup.h"

namespace runtime {

uint32_t memory_limit(uint16_t memory_top_paragraph, uint16_t data_paragraph) {
    // DOS's memory less 96 paragraphs, but no more than 64 KB from the data area.
    const int32_t paragraphs = int32_t(memory_top_paragraph) - reserved_paragraphs - data_paragraph;
    // The sum is signed, so a data segment at or above the usable top gives zero or less and ends
    // here instead of wrapping to a huge size.
    if (paragraphs <= 0) return 0;
    return std::min<uint32_t>(uint32_t(paragraphs) * 16, data_area_bytes);
}

// Runs of blanks yield no empty words, quotes get no special treatment, and only ASCII capitals
// are lowered.
std::vector<std::string> split_command_tail(std::string_view tail) {
    std::vector<std::string> words;
    std::string word;
    for (char c : tail) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

void start(Entry entry) {
    const uint32_t limit = memory_limit(platform::psp_memory_top(), platform::psp_data_segment());
    // The first test keeps the unsigned subtraction from wrapping; together they require a limit
    // of at least 16,384.
    if (limit <= heap_base || limit - heap_base < minimum_heap_and_stack) {
        direct_exit("\n\rno core$", 255);
    }
    heap = HeapState{};
    // A full 64 KB gives 65,536 - 512 = FE00h, which fits 16 bits although the limit itself does
    // not.
    heap.stack_position = static_cast<uint16_t>(limit - stack_in_use);
    if ((platform::dos_version() & 0xFF) != 1) {
        // Give DOS back what lies above the stack.
        platform::dos_resize_memory(static_cast<uint16_t>((limit + 15) / 16));
    }

    std::vector<std::string> words = split_command_tail(platform::psp_command_tail());
    if (words.size() > max_words) direct_exit("\nTOO MANY ARGS$", 2);

    std::vector<char*> argv;
    static std::string program_name = "tinsel";
    argv.push_back(program_name.data());
    // These pointers reach into the strings of words, which must not grow or change from here on.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    entry(static_cast<int>(words.size() + 1), argv.data());
    // Files the entry left open are closed on this path.
    exit_program(0);
}

}  // namespace runtime
