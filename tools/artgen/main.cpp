// SPDX-License-Identifier: MIT
// artgen OUT_DIR: draws the default data into OUT_DIR:
//   <library>/<name>.png   every picture, palette-5 colours
//   <library>.manifest     the packer's manifest for it
//   xccc.dat, yccc.dat     the skater's path
//   story/<moment>.png     whole screens at the key moments of each scene
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/art/art.h"
#include "tools/artgen/output.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: artgen OUT_DIR\n");
        return 2;
    }
    try {
        fs::path dir = fs::absolute(argv[1]);
        art::Output out = art::draw_all();
        fs::create_directories(dir / "story");
        for (const auto* lib : {&out.chappic, &out.jypic, &out.dollpic, &out.bpic, &out.skpic}) {
            fs::create_directories(dir / lib->name);
            std::ofstream manifest(dir / (lib->name + ".manifest"));
            for (const auto& [name, pic] : lib->pictures) {
                fs::path png = dir / lib->name / (name + ".png");
                artgen::write_png(png, pic);
                manifest << name << ' ' << lib->name << '/' << name << ".png\n";
            }
        }
        artgen::write_file(dir / "xccc.dat", out.xccc);
        artgen::write_file(dir / "yccc.dat", out.yccc);
        for (const auto& [name, screen_at] : out.story)
            artgen::write_png(dir / "story" / (name + ".png"), screen_at, 2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
