// makemedia: writes the game's sounds (WAV, synthesised from the recipes in
// sounds.cpp) and its pictures (PNG, rasterised from the SVG sources in
// content/pictures, see pictures.h) into a staging content folder at pack
// time, so the pack needs no binary files in the repository.
//
//   makemedia --pictures content/pictures --out DIR
//                           writes DIR/bundles/... and DIR/resources/...
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/makemedia/pictures.h"
#include "tools/makemedia/sounds.h"

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "--pictures" || std::string(argv[3]) != "--out") {
        std::cerr << "usage: makemedia --pictures DIR --out DIR\n";
        return 2;
    }
    const fs::path source = argv[2];
    const fs::path out = argv[4];
    for (const sounds::Sound& s : sounds::All()) {
        if (!Write(out / "bundles/sounds" / (s.name + ".wav"), sounds::Wav(sounds::Synthesise(s)))) {
            std::cerr << "makemedia: cannot write " << s.name << "\n";
            return 1;
        }
    }
    int pictures = 0;
    if (!pictures::MakeAll(source, out, pictures)) return 1;
    std::cout << "makemedia: " << sounds::All().size() << " sounds, " << pictures << " pictures into " << out.string()
              << "\n";
    return 0;
}
