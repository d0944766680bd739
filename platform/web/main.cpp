// SPDX-License-Identifier: MIT
// The page's program: the words the page script made of its address (the
// host options of the desktop program, and the page's own), the emulated PC
// with the page's front end, the program run on it, its end told to the page.
//
// The page's own words, taken off before the host options:
//   --until SECONDS   the test mode: to this demo time as fast as it can
//   --shop DIR        picture libraries and path files that replace the
//                     built-in ones of the same name (the page fetched them)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "control/demo.h"
#include "data/default_data.h"
#include "platform/headless/frontend.h"
#include "platform/pc/machine.h"
#include "platform/web/page.h"
#include "runtime/startup.h"

namespace {

constexpr int usage_status = 64;

struct PageWords {
    web::PageOptions page;
    std::optional<std::filesystem::path> shop;
    std::vector<std::string> rest;
};

bool take_page_words(const std::vector<std::string>& args, PageWords& out, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word != "--until" && word != "--shop") {
            out.rest.push_back(word);
            continue;
        }
        if (i + 1 == args.size()) {
            error = word + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (word == "--until") {
            char* end = nullptr;
            const double s = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(s >= 0 && s <= 1e6)) {
                error = "--until: '" + value + "' is not a number of seconds";
                return false;
            }
            out.page.until_s = s;
        } else {
            out.shop = value;
        }
    }
    return true;
}

// The shop's files, kept for the machine's life, in place of the built-in
// files of the same name.
std::vector<pc::DataFile> with_shop_files(std::vector<pc::DataFile> builtin,
                                          const std::filesystem::path& shop,
                                          std::vector<std::vector<uint8_t>>& kept) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(shop, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        auto it = std::find_if(builtin.begin(), builtin.end(),
                               [&](const pc::DataFile& f) { return f.name == name; });
        if (it == builtin.end()) {
            std::printf("tinsel: %s is not one of the demonstration's files; left alone\n",
                        name.c_str());
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        it->bytes = kept.back();
        std::printf("tinsel: %s from the shop's files\n", name.c_str());
    }
    return builtin;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    PageWords words;
    std::string error;
    auto options =
        take_page_words(args, words, error) ? app::parse_options(words.rest, error) : std::nullopt;
    if (options && !options->dir) error = "the page names no --dir";
    if (options && error.empty()) error = pc::impossible_machine(options->kind, options->adapter);
    if (!options || !error.empty()) {
        std::fprintf(stderr, "tinsel: %s\n", error.c_str());
        web::page_ended(usage_status);
        return usage_status;
    }
    std::error_code ec;
    std::filesystem::create_directories(*options->dir, ec);

    pc::Config config;
    config.kind = options->kind;
    config.adapter = options->adapter;
    config.demo_dir = *options->dir;
    std::vector<std::vector<uint8_t>> shop_bytes;
    config.builtin = data::builtin_files();
    if (words.shop) config.builtin = with_shop_files(config.builtin, *words.shop, shop_bytes);
    config.command_tail = app::command_tail(options->tail);

    auto page = web::make_page_frontend(words.page);
    headless::ScriptedFrontend frontend(options->keys, page.get());
    if (options->music)
        frontend.music_answer = pc::Key{pc::Key::Type::byte, uint8_t(*options->music)};
    int status = 0;
    {
        pc::Machine machine(std::move(config), frontend);
        pc::make_current(&machine);
        page->arm(machine);
        try {
            runtime::start(control::demo_main);
        } catch (const platform::ProgramExit& exit) {
            status = exit.code;
        }
        pc::make_current(nullptr);
    }
    web::page_ended(status);
    return status;
}
