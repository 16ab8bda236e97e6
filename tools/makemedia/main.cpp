// makemedia: writes the game's sounds (short WAV tones) and its pictures
// (PNG, rasterised from the SVG sources in content/pictures, see
// pictures.h) into a staging content folder at pack time, so the pack needs
// no binary files in the repository. Each sound is listed here once, with
// what makes it recognisable.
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

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;

struct Note {
    double hz;
    double seconds;
};

struct Sound {
    const char* key;
    std::vector<Note> notes;
    double volume;
};

void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// 16-bit mono PCM; each note fades out so that joins do not click.
std::string Wav(const Sound& sound) {
    std::vector<int16_t> samples;
    for (const Note& n : sound.notes) {
        const int count = static_cast<int>(n.seconds * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double fade = 1.0 - static_cast<double>(i) / count;
            const double v = n.hz > 0 ? std::sin(2 * M_PI * n.hz * t) * fade * sound.volume : 0.0;
            samples.push_back(static_cast<int16_t>(v * 20000));
        }
    }
    std::string s = "RIFF";
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    Put32(s, 36 + dataSize);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, 1);
    Put32(s, kRate);
    Put32(s, kRate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, dataSize);
    for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
    return s;
}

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
    // Rising notes reward, falling ones warn; the combo climbs a scale.
    const std::vector<Sound> sounds = {
        {"game_bgm", {{262, .4}, {330, .4}, {392, .4}, {330, .4}, {294, .4}, {349, .4}, {440, .4}, {349, .4}}, .35},
        {"button", {{880, .05}}, .6},
        {"selected", {{660, .08}}, .6},
        {"combo1", {{523, .12}}, .7},
        {"combo2", {{587, .12}}, .7},
        {"combo3", {{659, .12}}, .7},
        {"combo4", {{698, .12}}, .7},
        {"combo5", {{784, .12}}, .7},
        {"combo6", {{880, .15}}, .7},
        {"prop_hint", {{740, .1}, {988, .15}}, .6},
        {"prop_back", {{660, .1}, {440, .15}}, .6},
        {"victory_firework", {{1200, .05}, {0, .05}, {1400, .05}, {0, .05}, {1600, .1}}, .5},
        {"victory", {{523, .15}, {659, .15}, {784, .15}, {1047, .35}}, .7},
        {"victory_star", {{1319, .2}}, .6},
        {"fail", {{392, .2}, {330, .2}, {262, .4}}, .7},
        {"pig_bank_gold_in", {{1047, .06}, {1319, .08}}, .6},
        {"chest_open", {{330, .08}, {494, .08}, {659, .2}}, .6},
    };
    for (const Sound& s : sounds) {
        if (!Write(out / "bundles/sounds" / (std::string(s.key) + ".wav"), Wav(s))) {
            std::cerr << "makemedia: cannot write " << s.key << "\n";
            return 1;
        }
    }
    int pictures = 0;
    if (!pictures::MakeAll(source, out, pictures)) return 1;
    std::cout << "makemedia: " << sounds.size() << " sounds, " << pictures << " pictures into " << out.string()
              << "\n";
    return 0;
}
