// The start-up's pieces, for tests: the memory limit and the command-line split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace control {

constexpr int32_t reserved_paragraphs = 96;  // 1,536 bytes kept above the stack
constexpr uint32_t minimum_heap_and_stack = 8192;
constexpr uint16_t stack_in_use = 0x200;  // the deepest the program's stack grows
constexpr size_t max_words = 30;

// The top of the program's memory as an offset in the data area; 0 when
// DOS gave nothing above the data area.
uint32_t memory_limit(uint16_t memory_top_paragraph, uint16_t data_paragraph);
std::vector<std::string> split_command_tail(std::string_view tail);

// How many of the program's own handles are open, for the endurance checks.
int open_file_count();
void reset_file_table();

}  // namespace control
