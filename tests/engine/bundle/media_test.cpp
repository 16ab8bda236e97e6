#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/bundle/asset_file.h"
#include "engine/bundle/bundle.h"
#include "engine/bundle/pack.h"
#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"
#include "tests/engine/bundle/bundle_fixture.h"
#include "tests/support/world.h"

namespace engine::bundle {
namespace {

namespace fs = std::filesystem;

// A 2 x 1 green PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00\x00"
    "\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xf8\x0f\x81\x00\x0f\xf9\x03\xfd\xd8\x39\x71"
    "\x41\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

// Mono 16-bit PCM at 8000 Hz: 16000 bytes a second.
std::string Wav(uint32_t dataBytes) {
    std::string fmt = Le(1, 2) + Le(1, 2) + Le(8000, 4) + Le(16000, 4) + Le(2, 2) + Le(16, 2);
    std::string body = "WAVE" + std::string("fmt ") + Le(16, 4) + fmt + "data" + Le(dataBytes, 4) + std::string(dataBytes, '\0');
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

// The two pages that matter: the identification header and a last page
// whose granule position is the sample count.
std::string Ogg(uint32_t rate, uint32_t samples) {
    std::string id = std::string("\x01vorbis", 7) + Le(0, 4) + "\x02" + Le(rate, 4);
    std::string first = "OggS" + std::string(2, '\0') + std::string(8, '\0') + std::string(12, '\0') + id;
    std::string last = "OggS" + std::string(1, '\0') + "\x04" + Le(samples, 4) + Le(0, 4) + std::string(12, '\0');
    return first + last;
}

TEST(BundleMedia, PngAndSoundFilesBecomeSpritesAndClipsThatCarryTheirBytes) {
    shelftest::World world;
    const fs::path dir = world.dataDir();
    PackResult r = bundletest::PackFiles(dir, {{"ui/coin.png", kPng}, {"sfx/pop.wav", Wav(8000)},
                                               {"sfx/theme.ogg", Ogg(44100, 88200)}});
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);

    auto ui = Bundle::Open(bundletest::BundleFile(dir, "ui").string());
    ASSERT_TRUE(ui);
    std::optional<Asset> coin = ui->LoadAsset("coin", AssetType::Sprite);
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->width, 2);
    EXPECT_EQ(coin->height, 1);
    EXPECT_EQ(coin->data, kPng);
    auto sprite = Sprite::Find("coin");  // registered on load, for the window to draw
    ASSERT_TRUE(sprite && sprite->png);
    EXPECT_EQ(*sprite->png, kPng);

    auto sfx = Bundle::Open(bundletest::BundleFile(dir, "sfx").string());
    ASSERT_TRUE(sfx);
    std::optional<Asset> pop = sfx->LoadAsset("pop", AssetType::AudioClip);
    ASSERT_TRUE(pop);
    EXPECT_DOUBLE_EQ(pop->length, 0.5);
    std::optional<Asset> theme = sfx->LoadAsset("theme", AssetType::AudioClip);
    ASSERT_TRUE(theme);
    EXPECT_DOUBLE_EQ(theme->length, 2.0);
    auto clip = AudioClip::Find("pop");
    ASSERT_TRUE(clip && clip->data);
    EXPECT_EQ(clip->data->size(), pop->data.size());
}

std::string Be32(uint32_t v) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xff));
    return s;
}

// The PNG with a tEXt chunk "sprite" after its header.
std::string WithSpriteText(const std::string& png, const std::string& text) {
    const std::string body = "tEXt" + std::string("sprite", 6) + std::string(1, '\0') + text;
    return png.substr(0, 33) + Be32(static_cast<uint32_t>(body.size() - 4)) + body + Be32(Crc32(body)) + png.substr(33);
}

// The 2 x 1 picture as a sheet of two 1 x 1 sprites, the right one bordered.
const std::string kSheetText =
    R"({"border": [1, 0, 0, 0], "sprites": [{"name": "left", "x": 0, "y": 0, "width": 1, "height": 1},)"
    R"( {"name": "right", "x": 1, "y": 0, "width": 1, "height": 1, "border": [0, 0, 1, 1]}]})";

TEST(BundleMedia, ASheetsSpritesCarryTheSheetsPixelsWithTheirPlaceAndBorder) {
    shelftest::World world;
    const fs::path dir = world.dataDir();
    const std::string sheet = WithSpriteText(kPng, kSheetText);
    PackResult r = bundletest::PackFiles(dir, {{"ui/sheet.png", sheet}});
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    bundletest::WriteFiles(dir / "resources", {{"UI/sheet.png", sheet}});

    auto check = [&](const char* from) {
        auto whole = Sprite::Find("sheet"), left = Sprite::Find("left"), right = Sprite::Find("right");
        ASSERT_TRUE(whole && left && right) << from;
        EXPECT_EQ(whole->border, glm::vec4(1, 0, 0, 0)) << from;
        EXPECT_EQ(right->x, 1) << from;
        EXPECT_EQ(right->sheetWidth, 2) << from;
        EXPECT_EQ(right->border, glm::vec4(0, 0, 1, 1)) << from;
        EXPECT_EQ(right->uv(), (Rect{0.5f, 0, 0.5f, 1})) << from;
        ASSERT_TRUE(right->png) << from;
        EXPECT_EQ(*right->png, sheet) << from;
        EXPECT_EQ(left->png, whole->png) << from << ": one copy of the sheet's bytes";
        EXPECT_EQ(right->png, whole->png) << from;
    };
    auto ui = Bundle::Open(bundletest::BundleFile(dir, "ui").string());
    ASSERT_TRUE(ui);
    std::vector<Asset> assets = ui->LoadAssetWithSubAssets("sheet", AssetType::Sprite);
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[2].name, "right");
    EXPECT_EQ(assets[2].border, (std::array<int, 4>{0, 0, 1, 1}));
    check("bundle");
    Sprite::ReleaseUnused([](const std::string&) { return false; });
    ASSERT_FALSE(Sprite::Find("right"));

    Resources::SetRoot((dir / "resources").string());
    EXPECT_EQ(Resources::LoadAll("UI/sheet").size(), 3u);
    check("resources");
}

TEST(BundleMedia, DamagedMediaFilesAreRefusedWithTheirName) {
    const struct {
        const char* file;
        std::string data;
        const char* why;
    } cases[] = {
        {"a.png", "not a picture", "not a PNG file"},
        {"b.wav", "RIFF\x04\0\0\0WAVE", "not a PCM WAV file"},
        {"c.ogg", "OggS but nothing", "not an Ogg Vorbis file"},
        {"d.png", WithSpriteText(kPng, R"({"sprites": [{"name": "out", "x": 1, "y": 0, "width": 2, "height": 1}]})"),
         "inside the picture"},
        {"e.png", WithSpriteText(kPng, R"({"border": [2, 0, 1, 0]})"), "\"sprite\" text"},
    };
    for (const auto& c : cases) {
        AssetFile f;
        std::string error;
        EXPECT_FALSE(ReadAssetFile(c.file, c.data, f, error)) << c.file;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine::bundle
