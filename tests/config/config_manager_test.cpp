#include "src/config/config_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/pack.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/device/device.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/bundle_config_source.h"
#include "src/config/data_cfg.h"
#include "src/config/user_label.h"
#include "src/config/user_label_getters.h"
#include "tests/config/config_test_support.h"

using configtest::ErrorCapture;
using configtest::LogCapture;
using configtest::RecordingSource;
using configtest::SampleConst;
using configtest::SampleTable;
using Orvel::CSVConfig::ConfigSource;

namespace {

const std::vector<std::string> kLoadOrder = {
    "config/tables/ProductData",
    "config/tables/ProductSet",
    "config/tables/Gift",
    "config/tables/GiftStalls",
    "config/tables/Stores",
    "config/tables/DirectPurchase",
    "config/tables/DirectPurchaseStalls",
    "config/tables/LevelSceneData",
    "config/tables/LevelData",
    "config/tables/LevelFixed",
    "config/tables/LevelLoopStage",
    "config/tables/LevelStage",
    "config/tables/DifficultyLevel",
    "config/tables/TreasureChain",
    "config/tables/Resource",
    "config/tables/ShopAdBox",
    "config/tables/Revive",
    "config/tables/VictoriesActivity",
    "config/tables/LevelChest",
    "config/tables/ModelChest",
    "config/tables/BackGroundResource",
    "config/tables/ActivityInfo",
    "config/tables/GoldBlockActivityLevel",
    "config/tables/PosterData",
    "config/tables/ProductUnlock",
    "config/tables/ShortBattlePass",
    "config/tables/ShortBattlePassReward",
    "config/tables/GoldPigBankData",
    "config/tables/StarActivityRank",
    "config/tables/StarActivityPointAdd",
    "config/tables/StarActivityRankLimit",
    "config/tables/StarActivityReward",
    "config/const/LevelViewConst",
    "config/const/AdsConst",
    "config/const/LevelDataConst",
    "config/const/GiftConst",
    "config/const/CommonConst",
    "config/const/VictoriesActivityConst",
    "config/const/BackgroundConst",
    "config/const/GoldBlockConst",
    "config/const/DifficultyConst",
    "config/const/PropGuidConst",
    "config/const/PigConst",
    "config/const/StarActivityConst",
};

// The fixed set-up order of the features' data initialisations: each feature
// registers under its key here where it is defined.
struct InitKey {
    int order;
    const char* name;
};
const std::vector<InitKey> kInitKeys = {
    {100, "StoreRef.Init"},
    {200, "GiftStallsRef.Init"},
    {300, "DirectPurchaseRef.Init"},
    {400, "DynamicDifficultyManager.InitData"},
    {500, "GiftManager.InitData"},
    {600, "DirectPurchaseManager.InitData"},
    {700, "AdRewardBoxManager.InitData"},
    {800, "ReviveManager.InitData"},
    {900, "AdManager.InitData"},
    {1000, "Orvel.Tessarine.GamePlay.GameManager.InitData"},
    {1100, "BattlePassManager.InitData"},
    {1200, "BackgroundController.InitData"},
    {1250, "SkinSystemManager.InitData"},
    {1300, "PigBankManager.InitData"},
    {1400, "GoldProductManager.InitData"},
    {1500, "ProductUnlockManager.InitData"},
    {1600, "ReviveController.InitData"},
    {1700, "StarActivityManager.InitData"},
};

std::vector<std::string> InitOrder() {
    std::vector<std::string> names;
    for (const InitKey& k : kInitKeys) names.push_back(k.name);
    return names;
}
const std::vector<std::string> kInitOrder = InitOrder();

template <class T>
bool Has() {
    return ConfigManager::Instance().GetConfig<T>() != nullptr;
}

// Two rows (or every key) of every class, as a complete package.
template <class... Tables>
void AddTables(RecordingSource& source) {
    (source.Set(std::string("config/tables/") + Tables::ConfigName, SampleTable<Tables>(2)), ...);
}
template <class... Consts>
void AddConsts(RecordingSource& source) {
    (source.Set(std::string("config/const/") + Consts::ClassName, SampleConst<Consts>()), ...);
}

class ConfigLoad : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Device::SetCurrent(std::make_unique<engine::FakeDevice>());  // region "US"
        source = std::make_shared<RecordingSource>();
        ConfigSource::SetCurrent(source);
        AddTables<ProductDataConfig, ProductSetConfig, GiftConfig, GiftStallsConfig, StoresConfig, DirectPurchaseConfig,
                  DirectPurchaseStallsConfig, LevelSceneDataConfig, LevelDataConfig, LevelFixedConfig,
                  LevelLoopStageConfig, LevelStageConfig, DifficultyLevelConfig, TreasureChainConfig, ResourceConfig,
                  ShopAdBoxConfig, ReviveConfig, VictoriesActivityConfigProcessed, LevelChestConfig, ModelChestConfig,
                  BackGroundResourceConfig, ActivityInfoConfig, GoldBlockActivityLevelConfig, PosterDataConfig,
                  ProductUnlockConfig, ShortBattlePassConfig, ShortBattlePassRewardConfig, GoldPigBankDataConfig,
                  StarActivityRankConfig, StarActivityPointAddConfig, StarActivityRankLimitConfig,
                  StarActivityRewardConfig>(*source);
        AddConsts<LevelViewConst, AdsConst, LevelDataConst, GiftConst, CommonConst, VictoriesActivityConst,
                  BackgroundConst, GoldBlockConst, DifficultyConst, PropGuidConst, PigConst, StarActivityConst>(
            *source);
        // Fakes under every key, registered last key first (the key decides,
        // not the registration order), remembering what was there.
        for (auto it = kInitKeys.rbegin(); it != kInitKeys.rend(); ++it) {
            std::string name = it->name;
            saved.emplace_back(it->order, ConfigManager::RegisterDataInit(it->order, name, [this, name] {
                calls.push_back(name);
                loadedDuringInit = loadedDuringInit && !ConfigManager::Instance().Loaded() &&
                                   Has<ProductDataConfig>() && Has<StarActivityConst>();
            }));
        }
        for (size_t i = 0; i < 3; ++i) {
            std::string name = kInitKeys[i].name;
            savedClears.emplace_back(kInitKeys[i].order,
                                     ConfigManager::RegisterIndexClear(kInitKeys[i].order, [this, name] {
                                         calls.push_back("clear " + name);
                                     }));
        }
        savedReload = ConfigManager::RegisterReloadRequestClear([this] { calls.push_back("reload request cleared"); });
    }

    void TearDown() override {
        for (auto& [order, init] : saved) ConfigManager::RegisterDataInit(order, "", init);
        for (auto& [order, clear] : savedClears) ConfigManager::RegisterIndexClear(order, clear);
        ConfigManager::RegisterReloadRequestClear(savedReload);
    }

    void StartLoad() { host->StartRoutine(ConfigManager::Instance().LoadConfigs()); }

    // Runs a load to its end; false when it does not end within 200 frames.
    bool Load() {
        StartLoad();
        for (int i = 0; i < 200 && !ConfigManager::Instance().Loaded(); ++i) world.Step();
        return ConfigManager::Instance().Loaded();
    }

    // The segment file and the matching of the user-label step.
    void MatchSegments(const std::string& segmentJson) {
        source->Set("config/json/UserGroupConfig", segmentJson);
        auto& labels = Orvel::UserLabel::UserLabelManager::Instance();
        labels.Clear();
        Orvel::UserLabel::UserLabelConfigLoader::LoadConfig();
        Orvel::UserLabel::UserLabelGetters::Fetch();
        labels.RefreshMatchedRule();
    }

    shelftest::World world;
    configtest::Host* host = configtest::MakeHost();
    std::shared_ptr<RecordingSource> source;
    std::vector<std::string> calls;
    bool loadedDuringInit = true;
    std::vector<std::pair<int, std::function<void()>>> saved;
    std::vector<std::pair<int, std::function<void()>>> savedClears;
    std::function<void()> savedReload;
};

// Everything in the region "US" uses the "us" rule.
std::string UsRule(const std::string& replacements) {
    return R"({"Filters": [{"Name": "us", "Field": "region", "Type": "String", "Method": "Full", "Targets": ["US"]}],
               "Groups": [{"FiltersRequired": ["us"], "FiltersExcluded": [], "Priority": 1, "Rule": "us"}],
               "Rules": [{"Name": "us", "Replacements": {)" +
           replacements + "}}]}";
}

}  // namespace

TEST_F(ConfigLoad, AFullPackageLoadsEveryClassInOrderThenRunsTheInitialisationsInOrder) {
    ErrorCapture errors;
    EXPECT_FALSE(ConfigManager::Instance().Loaded());
    ASSERT_TRUE(Load());
    EXPECT_EQ(source->reads, kLoadOrder);  // each file once
    std::vector<std::string> expected = {"reload request cleared", "clear DirectPurchaseRef.Init",
                                         "clear GiftStallsRef.Init", "clear StoreRef.Init"};
    expected.insert(expected.end(), kInitOrder.begin(), kInitOrder.end());
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(loadedDuringInit);
    EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();

    auto& m = ConfigManager::Instance();
    EXPECT_EQ(m.GetConfig<ProductDataConfig>()->GetRowCount(), 2);
    EXPECT_EQ(m.GetConfig<ResourceConfig>()->GetRowData("2")->NormalName, "t2");
    EXPECT_EQ(m.GetConfig<StarActivityRewardConfig>()->GetRowData(1)->RewardStage, (IntList{1, 2}));
    EXPECT_TRUE(m.GetConfig<ShortBattlePassConfig>()->GetRowData(2)->StarTime.IsDefault);
    EXPECT_EQ(m.GetConfig<CommonConst>()->EnergyReduceValue, 3);
    EXPECT_FLOAT_EQ(m.GetConfig<LevelViewConst>()->ShelfHieght, 0.5f);
    EXPECT_EQ(m.GetConfig<DifficultyConst>()->LvDifficultyVictoryAddLevelByTime.size(), 2u);
    // The victories table is found only as the processed class.
    EXPECT_FALSE(Has<VictoriesActivityConfig>());
    ASSERT_TRUE(Has<VictoriesActivityConfigProcessed>());
    EXPECT_EQ(m.GetConfig<VictoriesActivityConfigProcessed>()->GroupCount(), 2);
    EXPECT_FALSE(Has<GoldBockRankRewardConfig>());
}

TEST_F(ConfigLoad, AReloadClearsFirstAndFillsClassByClassOverFrames) {
    ASSERT_TRUE(Load());
    auto kept = ConfigManager::Instance().GetConfig<ProductDataConfig>();
    calls.clear();
    StartLoad();
    EXPECT_FALSE(ConfigManager::Instance().Loaded());
    EXPECT_FALSE(Has<ProductDataConfig>());  // cleared; its text arrives next frame
    world.Step(3);
    EXPECT_TRUE(Has<ProductDataConfig>());
    EXPECT_TRUE(Has<ProductSetConfig>());
    EXPECT_FALSE(Has<StarActivityRewardConfig>());
    EXPECT_FALSE(Has<CommonConst>());
    EXPECT_EQ(kept->GetRowCount(), 2);  // a reader's object from before stays usable
    EXPECT_NE(kept, ConfigManager::Instance().GetConfig<ProductDataConfig>());

    // A second load while this one runs is refused.
    auto log = LogCapture::Install();
    StartLoad();
    EXPECT_TRUE(log->Has("a load is running, this one is refused"));
    for (int i = 0; i < 200 && !ConfigManager::Instance().Loaded(); ++i) world.Step();
    EXPECT_TRUE(ConfigManager::Instance().Loaded());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StarActivityManager.InitData"), 1);
}

TEST_F(ConfigLoad, ClearConfigsEmptiesEverythingButLoadedStays) {
    ASSERT_TRUE(Load());
    calls.clear();
    ConfigManager::Instance().ClearConfigs();
    EXPECT_TRUE(ConfigManager::Instance().Loaded());
    EXPECT_FALSE(Has<ProductDataConfig>());
    EXPECT_FALSE(Has<VictoriesActivityConfigProcessed>());
    EXPECT_FALSE(Has<StarActivityConst>());
    EXPECT_EQ(calls, (std::vector<std::string>{"clear DirectPurchaseRef.Init", "clear GiftStallsRef.Init",
                                               "clear StoreRef.Init"}));
}

TEST_F(ConfigLoad, AMissingFileLeavesItsClassOutAndTheLoadGoesOn) {
    source->Remove("config/tables/Stores");
    source->Remove("config/const/PigConst");
    source->Set("config/tables/Gift", "1,2,3\n");  // wrong cell count: registered empty
    ErrorCapture errors;
    ASSERT_TRUE(Load());
    EXPECT_FALSE(Has<StoresConfig>());
    EXPECT_FALSE(Has<PigConst>());
    ASSERT_TRUE(Has<GiftConfig>());
    EXPECT_EQ(ConfigManager::Instance().GetConfig<GiftConfig>()->GetRowCount(), 0);
    EXPECT_EQ(errors.messages, (std::vector<std::string>{"Gift列数与原配置不符 (line 1: 3 cells, 17 expected)"}));
    EXPECT_EQ(calls.back(), "StarActivityManager.InitData");
}

TEST_F(ConfigLoad, ASegmentRuleServesItsReplacementTableAndMergesConstants) {
    source->Set("config/tables/Gift_us", SampleTable<GiftConfig>(5));
    source->Set("config/const/CommonConst_us", "EnergyReduceValue,0,free energy\n");
    source->Set("config/const/PigConst_us", "PigUnLockLevel,12,only here\n");
    MatchSegments(UsRule(R"("config/tables/Gift": "config/tables/Gift_us",
                            "config/const/CommonConst": "config/const/CommonConst_us",
                            "config/const/PigConst": "config/const/PigConst_us")"));
    source->Remove("config/const/PigConst");  // a missing base file only skips the first parse
    ASSERT_NE(Orvel::UserLabel::UserLabelManager::Instance().MatchedRule(), nullptr);
    source->reads.clear();
    ASSERT_TRUE(Load());

    EXPECT_EQ(ConfigManager::Instance().GetConfig<GiftConfig>()->GetRowCount(), 5);
    auto common = ConfigManager::Instance().GetConfig<CommonConst>();
    EXPECT_EQ(common->EnergyReduceValue, 0);
    EXPECT_TRUE(common->EnergyAdSwitch);  // from the base file
    EXPECT_EQ(common->ResetNameCostGold, (IntList{1, 2}));
    auto pig = ConfigManager::Instance().GetConfig<PigConst>();
    ASSERT_TRUE(pig);
    EXPECT_EQ(pig->PigUnLockLevel, 12);
    EXPECT_EQ(pig->PigAddGold, 0);
    // The table is read from the replacement alone; the constants from both,
    // replacement first (its absence would leave the class out).
    EXPECT_EQ(std::count(source->reads.begin(), source->reads.end(), "config/tables/Gift"), 0);
    auto at = std::find(source->reads.begin(), source->reads.end(), "config/const/CommonConst_us");
    ASSERT_NE(at, source->reads.end());
    ASSERT_NE(at + 1, source->reads.end());
    EXPECT_EQ(*(at + 1), "config/const/CommonConst");
}

TEST_F(ConfigLoad, ReplacementsThatNameNoConfigurationAssetAreRefused) {
    source->Set("res/effect/Gift", SampleTable<GiftConfig>(4));
    const std::string refused[] = {
        "config/tables/Missing", "res/effect/Gift",     "/config/tables/Gift_us", "config/../config/tables/Gift_us",
        "../config/tables/Gift", "config//tables/Gift", "config\\tables\\Gift",   "config/tables/Gift/",
    };
    source->Set("config/tables/Gift_us", SampleTable<GiftConfig>(5));
    for (const std::string& target : refused) {
        SCOPED_TRACE(target);
        auto log = LogCapture::Install();
        MatchSegments(UsRule("\"config/tables/Gift\": \"" + engine::json::Dump(engine::json::Json(target)).substr(1)));
        ASSERT_NE(Orvel::UserLabel::UserLabelManager::Instance().MatchedRule(), nullptr);
        ASSERT_TRUE(Load());
        EXPECT_EQ(ConfigManager::Instance().GetConfig<GiftConfig>()->GetRowCount(), 2);  // the original file
        EXPECT_TRUE(log->Has("refused"));
        Orvel::Logger::LogManager::UnregisterAppender(log);
    }
}

TEST_F(ConfigLoad, JsonFilesFollowTheRuleToo) {
    source->Set("config/json/cfgRankingStar", R"({"names": ["a"]})");
    source->Set("config/json/cfgRankingStar_us", R"({"Names": ["b"]})");
    source->Set("config/json/broken", "{");
    MatchSegments(UsRule(R"("config/json/cfgRankingStar": "config/json/cfgRankingStar_us")"));
    auto doc = DataCfg::LoadJson("cfgRankingStar");
    ASSERT_TRUE(doc);
    std::vector<std::string> names;
    EXPECT_TRUE(engine::json::ReadIgnoreCase(*doc, "names", names));
    EXPECT_EQ(names, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(DataCfg::LoadJson("cfgRankingStar", "config/json/"));
    EXPECT_FALSE(DataCfg::LoadJson("nothing"));
    auto log = LogCapture::Install();
    EXPECT_FALSE(DataCfg::LoadJson("broken"));
    EXPECT_TRUE(log->Has("config/json/broken is not JSON"));
    EXPECT_FALSE(DataCfg::LoadText("config"));  // names no asset
}

TEST(ConfigSourceFolder, ReadsContentFilesAndRefusesPathsOutsideIt) {
    shelftest::World w;
    namespace fs = std::filesystem;
    fs::path root = fs::path(w.dataDir()) / "content";
    fs::create_directories(root / "config/tables");
    fs::create_directories(root / "config/json");
    std::ofstream(root / "config/tables/ProductData.txt") << "1,A,1,,0,0\n";
    std::ofstream(root / "config/json/cf_const.json") << "{}";
    std::ofstream(fs::path(w.dataDir()) / "secret.txt") << "no";
    Orvel::CSVConfig::FolderConfigSource folder(root);
    EXPECT_EQ(folder.Text("config/tables/ProductData"), "1,A,1,,0,0\n");
    EXPECT_TRUE(folder.Exists("config/json/cf_const"));
    EXPECT_FALSE(folder.Exists("config/json/missing"));
    for (const char* bad : {"config/../../secret", "../secret", "/config/json/cf_const", "config//json/cf_const",
                            "config/./json/cf_const", "config/json/", ""}) {
        EXPECT_FALSE(folder.Exists(bad)) << bad;
        EXPECT_FALSE(folder.Text(bad)) << bad;
    }
}

TEST(ConfigSourceBundles, ReadsTextAssetsOfThePackedBundles) {
    shelftest::World w;
    namespace fs = std::filesystem;
    const fs::path dir = w.dataDir();
    fs::create_directories(dir / "content/config/tables");
    std::ofstream(dir / "content/config/tables/ProductData.txt") << "1,A,1,,0,0\n";
    std::ofstream(dir / "content/config/tables/Icon.sprite.json") << R"({"width": 2, "height": 2})";
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    ASSERT_TRUE(engine::bundle::Pack(o).ok);
    auto* abm = Orvel::AssetBundles::AssetBundleManager::Instance();
    abm->Init("publish/vc", "", (dir / "package").string());

    Orvel::CSVConfig::BundleConfigSource source;
    EXPECT_TRUE(source.Exists("config/tables/ProductData"));
    EXPECT_FALSE(source.Exists("config/tables/Icon")) << "not a text asset";
    EXPECT_FALSE(source.Exists("config/tables/Missing"));
    EXPECT_FALSE(source.Exists("config/json/cf_const")) << "no such bundle";
    EXPECT_FALSE(source.Exists("config/../config/tables/ProductData"));
    EXPECT_EQ(source.Text("config/tables/ProductData"), "1,A,1,,0,0\n");
    EXPECT_FALSE(source.Text("config/tables/Missing"));

    auto text = std::make_shared<std::optional<std::string>>();
    auto missing = std::make_shared<std::optional<std::string>>("stale");
    struct Host : engine::Component {};
    auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
    host->StartRoutine(source.LoadText("config/tables/ProductData", text));
    auto h = host->StartRoutine(source.LoadText("config/tables/Missing", missing));
    ASSERT_TRUE(w.RunUntil([&] { return text->has_value() && !h.Running(); }));
    EXPECT_EQ(**text, "1,A,1,,0,0\n");
    EXPECT_FALSE(*missing);
}
