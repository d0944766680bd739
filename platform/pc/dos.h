// SPDX-License-Identifier: MIT
// DOS's own state: what a key read still owes (the scan code of an extended
// key comes as a second byte), Ctrl-Break's pending flag and checking, and
// the interrupt vectors. The calls are the platform functions of dos.cpp.
//
// Ctrl-Break: the key makes a break pending. DOS acts on it at the start of
// a call: at every call once checking is on (33h/01h), otherwise at the
// console calls 08h and 09h only; function 08h also takes a Ctrl-C byte as a
// break. Acting on it means issuing interrupt 23h: the system's routine
// there closes the program's files and ends it with status 0; a routine of
// the program that returns lets the call go on.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace pc {

constexpr uint8_t ctrl_c = 0x03;
constexpr uint8_t timer_hook_vector = 0x1C;
constexpr uint8_t break_vector = 0x23;

struct Dos {
    std::deque<uint8_t> bytes;  // read but not yet returned by 08h
    bool break_pending = false;
    bool break_issued = false;  // interrupt 23h was issued
    bool break_check = false;
    std::array<platform::Vector, 256> vectors{};
};

}  // namespace pc
