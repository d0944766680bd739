// SPDX-License-Identifier: MIT
#include "tests/support/test_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <stdexcept>

#include "control/program_state.h"
#include "platform/pc/keys.h"
#include "platform/platform.h"

namespace tinsel_test {

// Sets up an emulated machine whose keys come from a queue and whose hooks append to the test
// object's own records. type and press fill the queue, and next_key drains it from the front as
// the program asks for keys. Running out throws ProgramExit, which exit_code_of turns into a
// status.
struct TestMachine::Script : pc::Frontend {
    std::deque<pc::Key> keys;

    pc::Key next_key(pc::Machine& machine) override {
        if (keys.empty()) {
            platform::report("no key left to read: the run ends");
            throw platform::ProgramExit{3};
        }
        // Emulated time passes before the key is handed over, so whatever falls due during the
        // wait happens first.
        machine.idle(pc::master_ticks(key_wait_seconds));
        const pc::Key key = keys.front();
        keys.pop_front();
        return key;
    }
};

TestMachine::TestMachine(pc::Kind kind, pc::Adapter adapter, Watching watching)
    : script_(std::make_unique<Script>()) {
    pc::Config config;
    config.kind = kind;
    config.adapter = adapter;
    config.demo_dir = dir_.path();
    // The callbacks capture this, so the object must stay at one address while the machine lives.
    config.console = [this](std::string_view text) { console_.append(text); };
    config.report = [this](std::string_view text) {
        reports_.append(text);
        reports_ += '\n';
    };
    if (watching != Watching::nothing) {
        config.port_hook = [this](uint64_t time, uint16_t port, uint8_t value, bool write) {
            ports_.push_back({time, port, value, write});
        };
    }
    if (watching == Watching::ports_and_work) {
        config.work_hook = [this](platform::Work work, uint32_t count) {
            // machine_ is still null while the pc::Machine constructor runs, so a charge made
            // there is stamped 0.
            charges_.push_back({machine_ ? machine_->now() : 0, work, count});
        };
    }
    machine_ = std::make_unique<pc::Machine>(std::move(config), *script_);
    pc::make_current(machine_.get());
    control::reset_program_state();
}

TestMachine::~TestMachine() {
    // Destroyed here while it is still the current machine, and while the script and the records
    // its hooks append to still exist.
    machine_.reset();
    pc::make_current(nullptr);
}

pc::Machine& TestMachine::machine() {
    return *machine_;
}

void TestMachine::type(std::string_view keys) {
    std::vector<pc::Key> parsed;
    std::string error;
    // A string that does not parse fails the test and queues none of its keys.
    if (!pc::parse_keys(keys, parsed, error)) {
        ADD_FAILURE() << error;
        return;
    }
    script_->keys.insert(script_->keys.end(), parsed.begin(), parsed.end());
}

void TestMachine::press(pc::Key key) {
    script_->keys.push_back(key);
}

const std::filesystem::path& TestMachine::dir() const {
    return dir_.path();
}

void TestMachine::add_default_file(std::string name, std::vector<uint8_t> bytes) {
    // A list never moves its elements, so adding another file leaves references to earlier bytes
    // valid.
    const std::vector<uint8_t>& kept = default_bytes_.emplace_back(std::move(bytes));
    machine_->add_data_file({std::move(name), kept});
}

std::vector<PortAccess>& TestMachine::ports() {
    return ports_;
}
std::vector<Charge>& TestMachine::charges() {
    return charges_;
}
std::string TestMachine::console() const {
    return console_;
}
std::string TestMachine::reports() const {
    return reports_;
}

int exit_code_of(const std::function<void()>& action) {
    try {
        // Only ProgramExit is caught; other exceptions pass through to the caller.
        action();
    } catch (const platform::ProgramExit& e) {
        return e.code;
    }
    return -1;
}

}  // namespace tinsel_test
