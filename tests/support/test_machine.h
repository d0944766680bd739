// SPDX-License-Identifier: MIT
// A current emulated PC for one test, with the program's state fresh.
//
// The machine runs in a new temporary demo directory (removed afterwards),
// its keys come from type() (each key wait lasts a fixed 0.25 s; a wait with
// no key left ends the run with status 3 and a report line), and it keeps
// what the program showed: port accesses, console text and report lines.
// exit_code_of() runs a piece of the program to its end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"
#include "tests/support/files.h"

namespace tinsel_test {

struct PortAccess {
    uint64_t time;
    uint16_t port;
    uint8_t value;
    bool write;
};
struct Charge {  // a platform::spend as the work hook saw it, at its start
    uint64_t time;
    platform::Work work;
    uint32_t count;
};

// What watches the machine: its ports (kept for ports()), its ports and
// every charge (kept for charges()), or nothing, so that charges that reach
// nothing due take their inline way and a port poll its one step.
enum class Watching { ports, ports_and_work, nothing };

class TestMachine {  // a current pc::Machine for one test, fresh program state
  public:
    explicit TestMachine(pc::Kind kind = pc::Kind::pc, pc::Adapter adapter = pc::Adapter::cga,
                         Watching watching = Watching::ports);
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    pc::Machine& machine();
    void type(std::string_view keys);          // keys in the --keys syntax: "yy{enter}{up}{break}"
    void press(pc::Key key);                   // one key as the keyboard gives it, after those
    const std::filesystem::path& dir() const;  // fresh temporary demo directory
    void add_default_file(std::string name, std::vector<uint8_t> bytes);  // served as default data
    std::vector<PortAccess>& ports();  // every port access since construction
    std::vector<Charge>& charges();    // every charge since construction, when watched
    std::string console() const;       // text written through DOS (09h, handle writes)
    std::string reports() const;       // platform::report lines

    // The fixed length of a key wait.
    static constexpr double key_wait_seconds = 0.25;

  private:
    struct Script;
    TempDir dir_{"test"};
    std::unique_ptr<Script> script_;
    std::list<std::vector<uint8_t>> default_bytes_;
    std::vector<PortAccess> ports_;
    std::vector<Charge> charges_;
    std::string console_;
    std::string reports_;
    std::unique_ptr<pc::Machine> machine_;
};

// The exit status action ends the program with, or -1 when it returns.
int exit_code_of(const std::function<void()>& action);

}  // namespace tinsel_test
