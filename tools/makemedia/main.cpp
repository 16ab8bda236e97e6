// makemedia: writes the game's sounds (short WAV tones) and flat-colour
// pictures (PNG) into a staging content folder at pack time, so the pack
// needs no binary files in the repository. Each sound and picture is listed
// here once, with what makes it recognisable.
//
//   makemedia --out DIR     writes DIR/bundles/... and DIR/resources/...
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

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
void Put32Big(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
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

uint32_t Crc(const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

uint32_t Adler(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char v : bytes) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void Chunk(std::string& png, const char* type, const std::string& data) {
    Put32Big(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    png += body;
    Put32Big(png, Crc(body));
}

// An RGBA picture: a flat fill with a darker one-pixel frame, and an inner
// disc of the accent colour, kept in stored (uncompressed) deflate blocks.
std::string Png(int w, int h, const uint8_t fill[4], const uint8_t accent[4]) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const double dx = x - (w - 1) / 2.0, dy = y - (h - 1) / 2.0;
            const bool disc = dx * dx + dy * dy < (std::min(w, h) * 0.3) * (std::min(w, h) * 0.3);
            for (int c = 0; c < 4; ++c) {
                uint8_t v = disc ? accent[c] : fill[c];
                if (frame && c < 3) v = static_cast<uint8_t>(v / 2);
                raw.push_back(static_cast<char>(v));
            }
        }
    }
    std::string z = "\x78\x01";
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n >= raw.size() ? 1 : 0);
        Put16(z, static_cast<uint32_t>(n));
        Put16(z, static_cast<uint32_t>(~n & 0xffff));
        z += raw.substr(at, n);
        if (raw.empty()) break;
    }
    Put32Big(z, Adler(raw));
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32Big(ihdr, static_cast<uint32_t>(w));
    Put32Big(ihdr, static_cast<uint32_t>(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

bool Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

struct Picture {
    const char* path;  // below the staging folder, without ".png"
    int w, h;
    uint8_t fill[4];
    uint8_t accent[4];
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--out") {
        std::cerr << "usage: makemedia --out DIR\n";
        return 2;
    }
    const fs::path out = argv[2];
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
    const uint8_t gold[4] = {240, 190, 50, 255}, star[4] = {255, 220, 80, 255}, red[4] = {220, 60, 60, 255},
                  blue[4] = {60, 110, 220, 255}, green[4] = {60, 170, 80, 255}, white[4] = {250, 250, 245, 255},
                  purple[4] = {150, 80, 200, 255}, wood[4] = {170, 120, 75, 255}, sky[4] = {150, 200, 235, 255},
                  dusk[4] = {90, 70, 130, 255}, grey[4] = {120, 120, 130, 255}, teal[4] = {40, 150, 150, 255};
    const std::vector<Picture> pictures = {
        // item icons by PropID
        {"resources/Sprites/Icon/prop0", 64, 64, {250, 235, 180, 255}, {gold[0], gold[1], gold[2], 255}},
        {"resources/Sprites/Icon/prop1", 64, 64, {255, 250, 220, 255}, {star[0], star[1], star[2], 255}},
        {"resources/Sprites/Icon/prop2", 64, 64, {220, 245, 220, 255}, {green[0], green[1], green[2], 255}},
        {"resources/Sprites/Icon/prop10", 64, 64, {220, 230, 250, 255}, {blue[0], blue[1], blue[2], 255}},
        {"resources/Sprites/Icon/prop13", 64, 64, {235, 245, 250, 255}, {teal[0], teal[1], teal[2], 255}},
        {"resources/Sprites/Icon/prop14", 64, 64, {250, 225, 225, 255}, {red[0], red[1], red[2], 255}},
        {"resources/Sprites/Icon/prop20", 64, 64, {235, 235, 235, 255}, {grey[0], grey[1], grey[2], 255}},
        {"resources/Sprites/Icon/prop21", 64, 64, {225, 250, 225, 255}, {gold[0], gold[1], gold[2], 255}},
        {"resources/Sprites/Icon/prop22", 64, 64, {245, 225, 250, 255}, {purple[0], purple[1], purple[2], 255}},
        {"resources/Sprites/Icon/HighGiftIcon", 64, 64, {purple[0], purple[1], purple[2], 255}, {gold[0], gold[1], gold[2], 255}},
        {"resources/Sprites/Icon/LowGiftIcon", 64, 64, {blue[0], blue[1], blue[2], 255}, {white[0], white[1], white[2], 255}},
        {"resources/Sprites/Icon/TreasureChainRewardIcon", 64, 64, {wood[0], wood[1], wood[2], 255}, {gold[0], gold[1], gold[2], 255}},
        // buttons and panels
        {"resources/Sprites/UI/ButtonGreen", 96, 40, {green[0], green[1], green[2], 255}, {green[0], green[1], green[2], 255}},
        {"resources/Sprites/UI/ButtonBlue", 96, 40, {blue[0], blue[1], blue[2], 255}, {blue[0], blue[1], blue[2], 255}},
        {"resources/Sprites/UI/ButtonGrey", 96, 40, {grey[0], grey[1], grey[2], 255}, {grey[0], grey[1], grey[2], 255}},
        {"resources/Sprites/UI/Panel", 128, 128, {white[0], white[1], white[2], 255}, {white[0], white[1], white[2], 255}},
        // bundle sprites the tables name
        {"bundles/ui/icons/NoAds", 64, 64, {white[0], white[1], white[2], 255}, {red[0], red[1], red[2], 255}},
        {"bundles/ui/icons/PigBank", 64, 64, {255, 200, 210, 255}, {gold[0], gold[1], gold[2], 255}},
        {"bundles/ui/icons/BattlePass", 64, 64, {purple[0], purple[1], purple[2], 255}, {star[0], star[1], star[2], 255}},
        {"bundles/ui/icons/TreasureChain", 64, 64, {wood[0], wood[1], wood[2], 255}, {gold[0], gold[1], gold[2], 255}},
        {"bundles/ui/icons/Hint", 64, 64, {220, 230, 250, 255}, {blue[0], blue[1], blue[2], 255}},
        {"bundles/ui/icons/Back", 64, 64, {250, 225, 225, 255}, {red[0], red[1], red[2], 255}},
        {"bundles/ui/icons/EnergyTime", 64, 64, {225, 250, 225, 255}, {gold[0], gold[1], gold[2], 255}},
        {"bundles/ui/backgrounds/MainSkinMorning/MainSkinMorning", 90, 160, {sky[0], sky[1], sky[2], 255}, {255, 240, 170, 255}},
        {"bundles/ui/backgrounds/MainSkinEvening/MainSkinEvening", 90, 160, {dusk[0], dusk[1], dusk[2], 255}, {250, 160, 90, 255}},
        {"bundles/ui/backgrounds/MainSkinMarket/MainSkinMarket", 90, 160, {235, 215, 170, 255}, {green[0], green[1], green[2], 255}},
        {"bundles/ui/posters/HomeBanner", 160, 64, {teal[0], teal[1], teal[2], 255}, {star[0], star[1], star[2], 255}},
        {"bundles/ui/posters/StoreBanner", 160, 64, {gold[0], gold[1], gold[2], 255}, {white[0], white[1], white[2], 255}},
    };
    for (const Picture& p : pictures) {
        if (!Write(out / (std::string(p.path) + ".png"), Png(p.w, p.h, p.fill, p.accent))) {
            std::cerr << "makemedia: cannot write " << p.path << "\n";
            return 1;
        }
    }
    std::cout << "makemedia: " << sounds.size() << " sounds, " << pictures.size() << " pictures into " << out.string()
              << "\n";
    return 0;
}
