// The entry function of the configuration fuzz target: the first byte picks
// one of the 46 table and constant classes, the rest is its text.
// fuzz/config_fuzz.cpp calls it; tests/config replays the checked-in corpus
// fuzz/corpus/config/ through it in the ordinary test build.
//
//   bool ok = fuzzentry::ConfigText(data, size);   // false: a property broke
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/config/config_consts.h"
#include "src/config/config_tables.h"

namespace fuzzentry {

namespace config_detail {

inline int DataLines(std::string_view text) {
    Orvel::CSVConfig::ConfigLines lines(text);
    std::string_view line;
    int number = 0, count = 0;
    while (lines.Next(line, number)) ++count;
    return count;
}

// Two parses of one text agree, no more rows than data lines, and every row
// is found under its own key.
template <class T>
bool Table(std::string_view text) {
    T a, b;
    a.ParseConfigure(text);
    b.ParseConfigure(text);
    if (a.GetRowCount() != b.GetRowCount() || a.GetRowCount() > DataLines(text)) return false;
    auto other = b.Rows().begin();
    for (const auto& entry : a.Rows()) {
        if (!(T::KeyOf(*entry.second) == entry.first) || a.GetRowData(entry.first) != entry.second) return false;
        if (!(other->first == entry.first)) return false;
        ++other;
    }
    a.ParseConfigure(text);  // a second parse replaces the rows
    return a.GetRowCount() == b.GetRowCount();
}

// Constant texts: parsed twice into one object (as a segment's replacement
// is) and once into a fresh one.
template <class T>
bool Const(std::string_view text) {
    T a, b;
    a.ParseConfigure(text);
    a.ParseConfigure(text);
    b.ParseConfigure(text);
    return true;
}

template <class... T>
struct Tables {
    static constexpr size_t kCount = sizeof...(T);
    static bool Run(size_t index, std::string_view text) {
        size_t i = 0;
        bool ok = true;
        (void)((i++ == index && ((ok = Table<T>(text)), true)) || ...);
        return ok;
    }
};

template <class... T>
struct Consts {
    static constexpr size_t kCount = sizeof...(T);
    static bool Run(size_t index, std::string_view text) {
        size_t i = 0;
        bool ok = true;
        (void)((i++ == index && ((ok = Const<T>(text)), true)) || ...);
        return ok;
    }
};

using AllTables =
    Tables<ProductDataConfig, ProductSetConfig, GiftConfig, GiftStallsConfig, StoresConfig, DirectPurchaseConfig,
           DirectPurchaseStallsConfig, LevelSceneDataConfig, LevelDataConfig, LevelFixedConfig, LevelLoopStageConfig,
           LevelStageConfig, DifficultyLevelConfig, TreasureChainConfig, ResourceConfig, ShopAdBoxConfig, ReviveConfig,
           VictoriesActivityConfig, VictoriesActivityConfigProcessed, LevelChestConfig, ModelChestConfig,
           BackGroundResourceConfig, ActivityInfoConfig, GoldBlockActivityLevelConfig, PosterDataConfig,
           ProductUnlockConfig, ShortBattlePassConfig, ShortBattlePassRewardConfig, GoldPigBankDataConfig,
           StarActivityRankConfig, StarActivityPointAddConfig, StarActivityRankLimitConfig, StarActivityRewardConfig,
           GoldBockRankRewardConfig>;
using AllConsts = Consts<LevelViewConst, AdsConst, LevelDataConst, GiftConst, CommonConst, VictoriesActivityConst,
                         BackgroundConst, GoldBlockConst, DifficultyConst, PropGuidConst, PigConst, StarActivityConst>;

}  // namespace config_detail

inline bool ConfigText(const uint8_t* data, size_t size) {
    using namespace config_detail;
    static_assert(AllTables::kCount + AllConsts::kCount == 46);
    if (size == 0) return true;
    const size_t pick = data[0] % (AllTables::kCount + AllConsts::kCount);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Errors are formatted as in the game, then dropped.
    auto saved = std::move(Orvel::CSVConfig::ConfigBase::ErrorLogger);
    Orvel::CSVConfig::ConfigBase::ErrorLogger = [](const std::string&) {};
    const bool ok =
        pick < AllTables::kCount ? AllTables::Run(pick, text) : AllConsts::Run(pick - AllTables::kCount, text);
    Orvel::CSVConfig::ConfigBase::ErrorLogger = std::move(saved);
    return ok;
}

}  // namespace fuzzentry
