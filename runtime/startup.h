// SPDX-License-Identifier: MIT
// The start-up: the memory check, the heap's limits, splitting the command
// tail into at most 30 words; then the program's entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

constexpr int32_t reserved_paragraphs = 96;  // 1,536 bytes kept above the stack
constexpr uint32_t minimum_heap_and_stack = 8192;
constexpr uint16_t stack_in_use = 0x200;  // the deepest the program's stack grows
constexpr size_t max_words = 30;

// The program's own entry, called with the words of the command tail.
using Entry = void (*)(int argc, char** argv);

// Checks the memory, sets up the heap, splits the command tail, then calls
// entry. Does not return: should entry return, the program exits with 0.
[[noreturn]] void start(Entry entry);

// The top of the program's memory as an offset in the data area; 0 when
// DOS gave nothing above the data area.
uint32_t memory_limit(uint16_t memory_top_paragraph, uint16_t data_paragraph);
std::vector<std::string> split_command_tail(std::string_view tail);

}  // namespace runtime
