/*
 * Loads the configuration as one routine: old objects and indexes are cleared, the entries of
 * LoadOrder are read one after another, and then the registered initialisations run in ascending
 * order key. An entry pairs a path with a factory, so the loading code handles tables and constant
 * classes alike and differs only in whether a replacement is merged over its base. The
 * registrations live in a static Hooks object apart from the manager, while the loaded objects and
 * the two load flags belong to the manager. A load waits between files, so other code can run
 * while the set is half filled.
 */
#include "src/config/config_manager.h"

#include <map>
#include <vector>

#include "src/config/config_source.h"
#include "src/core/logger.h"

using Orvel::CSVConfig::ConfigBase;
using Orvel::CSVConfig::ConfigSource;

namespace {

// The name serves DataInitNames; a load calls init without looking at it.
struct NamedInit {
    std::string name;
    std::function<void()> init;
};

// Registrations are code, made once where each feature is defined: they
// outlive the harness's resets. Keyed and walked by order key.
struct Hooks {
    // An ordered map makes the key decide when an entry runs, whatever order the registrations
    // happened in: 800 runs before 900 even if 900 was registered first.
    std::map<int, NamedInit> inits;
    std::map<int, std::function<void()>> clears;
    std::function<void()> reloadRequestClear;
};

// A function-local static is built on first use, so features may register from static initialisers
// in other source files without depending on the order in which those files are initialised.
Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

// One step of a load. The key is what GetConfig looks up, and the path is the one before segment
// replacement.
struct ConfigEntry {
    const char* key;
    std::string path;
    bool mergeReplace;
    ConfigManager::Factory make;
};

// Gives every class a factory with the same plain function type, so that entries of different
// classes fit in one vector.
template <class T>
std::shared_ptr<ConfigBase> Make() {
    return std::make_shared<T>();
}

// A table's file comes from ConfigName while its lookup key is ClassName, so the two may differ.
// With mergeReplace false, a segment's replacement stands in for the whole table and the base file
// is not read.
template <class T>
ConfigEntry Table() {
    return {T::ClassName, std::string(ConfigManager::DefaultTableBundle) + T::ConfigName, false, &Make<T>};
}

// Here ClassName gives both the file and the lookup key. With mergeReplace true, a replacement is
// parsed over the base file, so it may list just the keys it changes.
template <class T>
ConfigEntry Const() {
    return {T::ClassName, std::string(ConfigManager::DefaultConstBundle) + T::ClassName, true, &Make<T>};
}

// The load order: the tables, then the constant classes.
const std::vector<ConfigEntry>& LoadOrder() {
    // Built once and kept for the life of the program, so a load may hold references to its
    // entries while it waits for files.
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
    // A reference, so the destructor resets the manager's own flag. The guard lives in the
    // coroutine's frame and is destroyed with it, even when the routine is dropped halfway through
    // a load.
    bool& loading;
    ~LoadingGuard() { loading = false; }
};

}  // namespace

// Only the function is handed back, not its name, so a caller that restores it must pass the name
// again. Example: registering A and then B under 800 returns A from the second call and leaves B
// alone in the map.
std::function<void()> ConfigManager::RegisterDataInit(int order, std::string name, std::function<void()> init) {
    auto& inits = TheHooks().inits;
    std::function<void()> previous;
    if (auto it = inits.find(order); it != inits.end()) {
        previous = std::move(it->second.init);
        inits.erase(it);
    }
    // The old entry was erased above, so emplace always finds the key free. An empty init adds
    // nothing, which is how a key is removed.
    if (init) inits.emplace(order, NamedInit{std::move(name), std::move(init)});
    return previous;
}

std::vector<std::string> ConfigManager::DataInitNames() {
    std::vector<std::string> names;
    for (const auto& [order, entry] : TheHooks().inits) names.push_back(entry.name);
    return names;
}

// Follows the same steps as RegisterDataInit, but with no name to keep. The keys are separate from
// the initialisation keys, so the same number may be used in both.
std::function<void()> ConfigManager::RegisterIndexClear(int order, std::function<void()> clear) {
    auto& clears = TheHooks().clears;
    std::function<void()> previous;
    if (auto it = clears.find(order); it != clears.end()) {
        previous = std::move(it->second);
        clears.erase(it);
    }
    if (clear) clears.emplace(order, std::move(clear));
    return previous;
}

// There is a single slot: a new function replaces the old one, which is returned, and an empty
// function leaves nothing to run.
std::function<void()> ConfigManager::RegisterReloadRequestClear(std::function<void()> clear) {
    return std::exchange(TheHooks().reloadRequestClear, std::move(clear));
}

engine::Routine ConfigManager::LoadConfigs() {
    // This test must come before the guard is made. A refused call that owned a guard would reset
    // the flag on its way out and let a further load start while the first is still running.
    if (_loading) {
        Logs::Common()->Error("ConfigManager.LoadConfigs: a load is running, this one is refused");
        co_return;
    }
    _loading = true;
    LoadingGuard guard{_loading};

    // Runs before the first wait, so this load does not wipe a request made while its files are
    // being read.
    if (TheHooks().reloadRequestClear) TheHooks().reloadRequestClear();
    // ClearConfigs leaves the loaded flag alone, so it is lowered separately on the next line.
    // Both happen before the first wait, so nobody sees Loaded true over the emptied set.
    ClearConfigs();
    _loaded = false;

    // The files are read strictly one at a time. An entry without text is skipped and the load
    // goes on, so GetConfig can still return null for a class after Loaded has become true.
    for (const ConfigEntry& entry : LoadOrder()) {
        co_await LoadConfig(entry.path, entry.mergeReplace, entry.make, entry.key);
    }

    // Copied: an initialisation may register another one.
    std::map<int, NamedInit> inits = TheHooks().inits;
    // Every entry has been tried by now, so an initialisation may read any class, but Loaded is
    // still false while it runs. One registered from inside this loop goes into the original map
    // and first runs with the next load.
    for (const auto& [order, entry] : inits) entry.init();
    _loaded = true;
}

void ConfigManager::ClearConfigs() {
    // Drops the manager's references only; an object that a reader still holds lives on until that
    // reader lets go.
    _configs.clear();
    std::map<int, std::function<void()>> clears = TheHooks().clears;
    // Walks from the highest key down, the reverse of the order in which initialisations run. The
    // copy keeps the iterators valid if a clear registers or removes another one.
    for (auto it = clears.rbegin(); it != clears.rend(); ++it) it->second();
}

// The parameters are taken by value because the routine outlives the caller's expression and needs
// them after its waits.
engine::Routine ConfigManager::LoadConfig(std::string path, bool mergeReplace, Factory make, std::string key) {
    // Holding the shared pointer keeps this source alive across the waits, and makes base and
    // replacement come from the same source even if SetCurrent is called in between.
    std::shared_ptr<ConfigSource> source = ConfigSource::CurrentShared();
    std::string replaced = Orvel::CSVConfig::ResolveConfigPath(path);
    std::string_view bundle, asset;
    // Used as a check of the path's form: the two views are not read afterwards. A path that
    // cannot be split ends the step with nothing registered.
    if (!Orvel::CSVConfig::SplitConfigPath(replaced, bundle, asset)) co_return;

    // The result is shared because LoadText fills it from its own routine.
    ConfigSource::TextResult text = std::make_shared<std::optional<std::string>>();
    co_await source->LoadText(replaced, text);
    // No text means no object. The map was emptied at the start of the load, so GetConfig returns
    // null for this class rather than an older version.
    if (!*text) co_return;

    std::shared_ptr<ConfigBase> config = make();
    // The base goes first so that the replacement wins: a base with A=1 and B=2 under a
    // replacement with B=5 gives A=1 and B=5. Without a replacement the two paths are equal and
    // the file is parsed once. If the base has no text, the replacement is used alone.
    if (mergeReplace && replaced != path && Orvel::CSVConfig::SplitConfigPath(path, bundle, asset)) {
        ConfigSource::TextResult base = std::make_shared<std::optional<std::string>>();
        co_await source->LoadText(path, base);
        if (*base) config->ParseConfigure(**base);
    }
    config->ParseConfigure(**text);
    // Registered after parsing, so a reader on another frame never finds a half-filled object.
    _configs.insert_or_assign(std::move(key), std::move(config));
}
