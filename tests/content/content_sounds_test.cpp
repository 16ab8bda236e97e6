// The made sounds: one for every key the game plays, each a shaped sound
// (heard, starting and ending at silence, not a copy of another) and the
// same bytes on every pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/makemedia/sounds.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, const sounds::Sound*>& ByName() {
    static const auto* m = [] {
        auto* out = new std::map<std::string, const sounds::Sound*>();
        for (const sounds::Sound& s : sounds::All()) (*out)[s.name] = &s;
        return out;
    }();
    return *m;
}

double Rms(const std::vector<int16_t>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(v[i]) * v[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// How alike two sounds are over their common start: 1 for the same wave.
double Likeness(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? std::abs(ab) / std::sqrt(aa * bb) : 0.0;
}

TEST(MadeSounds, EveryKeyTheGamePlaysHasOneRecipe) {
    // The keys the audio manager registers (src/ui/audio_mgr.cpp).
    const std::set<std::string> keys = {"game_bgm", "button",    "selected", "combo1",           "combo2",
                                        "combo3",   "combo4",    "combo5",   "combo6",           "prop_hint",
                                        "prop_back", "victory_firework", "victory", "victory_star", "fail",
                                        "pig_bank_gold_in", "chest_open"};
    std::set<std::string> made;
    for (const sounds::Sound& s : sounds::All()) EXPECT_TRUE(made.insert(s.name).second) << "twice: " << s.name;
    EXPECT_EQ(made, keys);
}

TEST(MadeSounds, AreHeardStartAndEndAtSilenceAndDifferFromEachOther) {
    std::map<std::string, std::vector<int16_t>> pcm;
    for (const auto& [name, sound] : ByName()) {
        std::vector<int16_t> v = sounds::Synthesise(*sound);
        ASSERT_GT(v.size(), size_t(sounds::kRate / 50)) << name;
        // Loud enough to hear over its whole body, not only a click.
        EXPECT_GT(Rms(v, 0, v.size()), 1500) << name;
        // An envelope: near zero at both ends, louder inside.
        const size_t edge = sounds::kRate / 1000;  // 1 ms
        EXPECT_LT(std::abs(v.front()), 330) << name;
        EXPECT_LT(std::abs(v.back()), 330) << name;
        EXPECT_LT(Rms(v, v.size() - edge, v.size()), Rms(v, 0, v.size()) / 4) << name;
        int16_t peak = 0;
        for (int16_t s : v) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
        EXPECT_GT(peak, 20000) << name;  // normalised, not clipped
        pcm[name] = std::move(v);
    }
    for (auto a = pcm.begin(); a != pcm.end(); ++a)
        for (auto b = std::next(a); b != pcm.end(); ++b)
            EXPECT_LT(Likeness(a->second, b->second), 0.9) << a->first << " and " << b->first;
}

TEST(MadeSounds, TheSameBytesEveryTimeAndInThePackage) {
    for (const auto& [name, sound] : ByName()) {
        const std::string once = sounds::Wav(sounds::Synthesise(*sound));
        EXPECT_EQ(once, sounds::Wav(sounds::Synthesise(*sound))) << name;
        std::ifstream in(fs::path(SHELF_PACKAGE_DIR).parent_path() / "content-stage/bundles/sounds" / (name + ".wav"),
                         std::ios::binary);
        std::stringstream staged;
        staged << in.rdbuf();
        EXPECT_EQ(staged.str(), once) << name;
        // A 16-bit mono PCM file at the rate the header says.
        ASSERT_GE(once.size(), 44u);
        EXPECT_EQ(once.substr(0, 4), "RIFF");
        EXPECT_EQ(once.substr(36, 4), "data");
        EXPECT_EQ(once.size() - 44, sounds::Synthesise(*sound).size() * 2);
    }
}

}  // namespace
