#include "src/config/config_manager.h"

#include <array>
#include <vector>

#include "src/config/config_source.h"
#include "src/core/logger.h"

using Orvel::CSVConfig::ConfigBase;
using Orvel::CSVConfig::ConfigSource;

namespace {

constexpr int kSlots = static_cast<int>(ConfigManager::DataInit::Count);

// Registrations are code, made once where each feature is defined: they
// outlive the harness's resets.
struct Hooks {
    std::array<std::function<void()>, kSlots> inits;
    std::array<std::function<void()>, kSlots> clears;
    std::function<void()> reloadRequestClear;
};

Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

struct ConfigEntry {
    const char* key;
    std::string path;
    bool mergeReplace;
    ConfigManager::Factory make;
};

template <class T>
std::shared_ptr<ConfigBase> Make() {
    return std::make_shared<T>();
}

template <class T>
ConfigEntry Table() {
    return {T::ClassName, std::string(ConfigManager::DefaultTableBundle) + T::ConfigName, false, &Make<T>};
}

template <class T>
ConfigEntry Const() {
    return {T::ClassName, std::string(ConfigManager::DefaultConstBundle) + T::ClassName, true, &Make<T>};
}

// The load order: the tables, then the constant classes.
const std::vector<ConfigEntry>& LoadOrder() {
    static const std::vector<ConfigEntry> order = {
        Table<ProductDataConfig>(),
        Table<ProductSetConfig>(),
        Table<GiftConfig>(),
        Table<GiftStallsConfig>(),
        Table<StoresConfig>(),
        Table<DirectPurchaseConfig>(),
        Table<DirectPurchaseStallsConfig>(),
        Table<LevelSceneDataConfig>(),
        Table<LevelDataConfig>(),
        Table<LevelFixedConfig>(),
        Table<LevelLoopStageConfig>(),
        Table<LevelStageConfig>(),
        Table<DifficultyLevelConfig>(),
        Table<TreasureChainConfig>(),
        Table<ResourceConfig>(),
        Table<ShopAdBoxConfig>(),
        Table<ReviveConfig>(),
        Table<VictoriesActivityConfigProcessed>(),
        Table<LevelChestConfig>(),
        Table<ModelChestConfig>(),
        Table<BackGroundResourceConfig>(),
        Table<ActivityInfoConfig>(),
        Table<GoldBlockActivityLevelConfig>(),
        Table<PosterDataConfig>(),
        Table<ProductUnlockConfig>(),
        Table<ShortBattlePassConfig>(),
        Table<ShortBattlePassRewardConfig>(),
        Table<GoldPigBankDataConfig>(),
        Table<StarActivityRankConfig>(),
        Table<StarActivityPointAddConfig>(),
        Table<StarActivityRankLimitConfig>(),
        Table<StarActivityRewardConfig>(),
        Const<LevelViewConst>(),
        Const<AdsConst>(),
        Const<LevelDataConst>(),
        Const<GiftConst>(),
        Const<CommonConst>(),
        Const<VictoriesActivityConst>(),
        Const<BackgroundConst>(),
        Const<GoldBlockConst>(),
        Const<DifficultyConst>(),
        Const<PropGuidConst>(),
        Const<PigConst>(),
        Const<StarActivityConst>(),
    };
    return order;
}

// Frees the manager for the next load however this one ends (finished,
// stopped with its host, or destroyed at shutdown).
struct LoadingGuard {
    bool& loading;
    ~LoadingGuard() { loading = false; }
};

}  // namespace

const char* ConfigManager::DataInitName(DataInit slot) {
    static const char* const kNames[kSlots] = {
        "StoreRef.Init",
        "GiftStallsRef.Init",
        "DirectPurchaseRef.Init",
        "DynamicDifficultyManager.InitData",
        "GiftManager.InitData",
        "DirectPurchaseManager.InitData",
        "AdRewardBoxManager.InitData",
        "ReviveManager.InitData",
        "AdManager.InitData",
        "Orvel.Tessarine.GamePlay.GameManager.InitData",
        "BattlePassManager.InitData",
        "BackgroundController.InitData",
        "PigBankManager.InitData",
        "GoldProductManager.InitData",
        "ProductUnlockManager.InitData",
        "ReviveController.InitData",
        "StarActivityManager.InitData",
    };
    int i = static_cast<int>(slot);
    return i >= 0 && i < kSlots ? kNames[i] : "";
}

std::function<void()> ConfigManager::RegisterDataInit(DataInit slot, std::function<void()> init) {
    int i = static_cast<int>(slot);
    if (i < 0 || i >= kSlots) return {};
    return std::exchange(TheHooks().inits[static_cast<size_t>(i)], std::move(init));
}

std::function<void()> ConfigManager::RegisterIndexClear(DataInit slot, std::function<void()> clear) {
    int i = static_cast<int>(slot);
    if (slot != DataInit::StoreRef && slot != DataInit::GiftStallsRef && slot != DataInit::DirectPurchaseRef) {
        Logs::Common()->Error("ConfigManager: {0} is no shop index", DataInitName(slot));
        return {};
    }
    return std::exchange(TheHooks().clears[static_cast<size_t>(i)], std::move(clear));
}

std::function<void()> ConfigManager::RegisterReloadRequestClear(std::function<void()> clear) {
    return std::exchange(TheHooks().reloadRequestClear, std::move(clear));
}

engine::Routine ConfigManager::LoadConfigs() {
    if (_loading) {
        Logs::Common()->Error("ConfigManager.LoadConfigs: a load is running, this one is refused");
        co_return;
    }
    _loading = true;
    LoadingGuard guard{_loading};

    if (TheHooks().reloadRequestClear) TheHooks().reloadRequestClear();
    ClearConfigs();
    _loaded = false;

    for (const ConfigEntry& entry : LoadOrder()) {
        co_await LoadConfig(entry.path, entry.mergeReplace, entry.make, entry.key);
    }

    // Copied: an initialisation may register another one.
    std::array<std::function<void()>, kSlots> inits = TheHooks().inits;
    for (const auto& init : inits) {
        if (init) init();
    }
    _loaded = true;
}

void ConfigManager::ClearConfigs() {
    _configs.clear();
    for (DataInit slot : {DataInit::DirectPurchaseRef, DataInit::GiftStallsRef, DataInit::StoreRef}) {
        const auto& clear = TheHooks().clears[static_cast<size_t>(slot)];
        if (clear) clear();
    }
}

engine::Routine ConfigManager::LoadConfig(std::string path, bool mergeReplace, Factory make, std::string key) {
    std::shared_ptr<ConfigSource> source = ConfigSource::CurrentShared();
    std::string replaced = Orvel::CSVConfig::ResolveConfigPath(path);
    std::string_view bundle, asset;
    if (!Orvel::CSVConfig::SplitConfigPath(replaced, bundle, asset)) co_return;

    ConfigSource::TextResult text = std::make_shared<std::optional<std::string>>();
    co_await source->LoadText(replaced, text);
    if (!*text) co_return;

    std::shared_ptr<ConfigBase> config = make();
    if (mergeReplace && replaced != path && Orvel::CSVConfig::SplitConfigPath(path, bundle, asset)) {
        ConfigSource::TextResult base = std::make_shared<std::optional<std::string>>();
        co_await source->LoadText(path, base);
        if (*base) config->ParseConfigure(**base);
    }
    config->ParseConfigure(**text);
    _configs.insert_or_assign(std::move(key), std::move(config));
}
