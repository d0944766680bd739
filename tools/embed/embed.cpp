// SPDX-License-Identifier: MIT
// embed OUT.cpp NAME=FILE...: writes a source file whose data::builtin_files()
// returns each FILE's bytes under NAME, for the default data built into the
// tinsel binary.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: embed OUT.cpp NAME=FILE...\n");
        return 2;
    }
    std::string src =
        "// Made by tools/embed during the build: the default data.\n"
        "#include \"data/default_data.h\"\n\nnamespace data {\n\nnamespace {\n\n";
    std::string list;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "embed: %s is not NAME=FILE\n", argv[i]);
            return 2;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "embed: cannot read %s\n", arg.substr(eq + 1).c_str());
            return 1;
        }
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::string id = "file" + std::to_string(i - 2);
        src += "const uint8_t " + id + "[] = {";
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (k % 24 == 0) src += "\n   ";
            src += " " + std::to_string(bytes[k]) + ",";
        }
        src += "\n};\n\n";
        list += "        {\"" + arg.substr(0, eq) + "\", " + id + "},\n";
    }
    src += "}  // namespace\n\nstd::vector<pc::DataFile> builtin_files() {\n    return {\n" + list +
           "    };\n}\n\n}  // namespace data\n";
    std::ofstream out(argv[1], std::ios::binary);
    out << src;
    return out ? 0 : 1;
}
