#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/bundle/asset_file.h"
#include "engine/bundle/bundle.h"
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

TEST(BundleMedia, DamagedMediaFilesAreRefusedWithTheirName) {
    const struct {
        const char* file;
        std::string data;
        const char* why;
    } cases[] = {
        {"a.png", "not a picture", "not a PNG file"},
        {"b.wav", "RIFF\x04\0\0\0WAVE", "not a PCM WAV file"},
        {"c.ogg", "OggS but nothing", "not an Ogg Vorbis file"},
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
