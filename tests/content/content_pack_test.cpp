// The shipped content pack, as the build packs it: every configuration
// class loads through the real loader without an error line, every
// reference between tables and into the bundles resolves, the texts fit
// their callers, and the pack holds what the game's curve needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/template.h"
#include "engine/json/json.h"
#include "engine/render/shape_mesh.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/physics.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_ref.h"
#include "src/config/bundle_config_source.h"
#include "src/config/cf_const.h"
#include "src/config/config_consts.h"
#include "src/config/config_manager.h"
#include "src/economy/store_ref.h"
#include "src/config/config_tables.h"
#include "src/config/data_cfg.h"
#include "src/gameplay/fixed_random.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/shelf.h"
#include "src/ui/audio_mgr.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using engine::bundle::AssetType;
using Orvel::Tessarine::GamePlay::FixedRandom;
using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::ShelfPlaceHolder;
using Orvel::Tessarine::GamePlay::ShelfType;

// Reads the bytes as they are, without newline translation. A file that can't be opened gives an
// empty string, so callers notice it through what they then fail to find.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The digits between open and close after each occurrence of open; a piece
// that is not all digits is passed over.
std::vector<std::string> NumberedPieces(const std::string& text, const std::string& open, char close) {
    // With open "{" and close '}', the text "{0} of {12}" gives "0" and "12", while "{x}" and "{}"
    // give nothing. Pieces come in text order and repeats are kept.
    std::vector<std::string> out;
    // The search goes on one character after the last hit, not after the piece, so a piece that
    // was passed over can't hide a later one.
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        size_t end = at + open.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        // The first test refuses an empty number, the second keeps the read of the closing
        // character inside the text.
        if (end > at + open.size() && end < text.size() && text[end] == close)
            out.push_back(text.substr(at + open.size(), end - at - open.size()));
    }
    return out;
}

template <class T>
std::shared_ptr<const T> Config() {
    return ConfigManager::Instance().GetConfig<T>();
}

// Loads the shipped bundles into a fresh world for each test and collects complaints from two
// places: the configuration loader's callback and the world's log. Tests that end with BadLines()
// therefore also cover whatever they loaded or built themselves.
class ContentPack : public ::testing::Test {
protected:
    void SetUp() override {
        abm = Orvel::AssetBundles::AssetBundleManager::Instance();
        abm->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        // Has to be set before the configuration loads, or the lines that loading reports would be
        // missed.
        Orvel::CSVConfig::ConfigBase::ErrorLogger = [this](const std::string& e) { configErrors.push_back(e); };
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        DataCfg::Init();
    }

    // Error and warning lines logged so far, less the unknown-component
    // warnings of the pending types.
    std::vector<std::string> BadLines() const {
        // The loader's own errors come first, then each Error and Warning line of the log in its
        // order, whatever its text.
        std::vector<std::string> bad = configErrors;
        for (const engine::LogMessage& m : world.logs()) {
            if (m.type != engine::LogType::Error && m.type != engine::LogType::Warning) continue;
            bad.push_back(m.text);
        }
        return bad;
    }

    // The template of a bundle asset, instantiated (null when it is missing).
    engine::GameObject* Build(const AssetRef& ref) {
        // The instance belongs to the caller, who destroys it after looking at it; the tests build
        // one model per table row, and they would otherwise pile up in the world.
        auto asset = abm->LoadAsset(ref.AssetBundlePath(), ref.AssetName(), AssetType::Template);
        if (!asset) return nullptr;
        return engine::Instantiate(asset->tmpl);
    }
    bool HasAsset(const std::string& bundle, const std::string& name, AssetType type) {
        // Asks for the bundle first, so a reference to a bundle that isn't there comes back as
        // false without a load being tried.
        return abm->AssetBundleExists(bundle) && abm->LoadAsset(bundle, name, type).has_value();
    }

    shelftest::World world;
    Orvel::AssetBundles::AssetBundleManager* abm = nullptr;
    std::vector<std::string> configErrors;
};

TEST_F(ContentPack, EveryClassLoadsWithoutAnErrorLine) {
    // One missing class makes the whole chain false without saying which one; the line that
    // BadLines() prints at the end is the place to look for the name.
    EXPECT_TRUE(Config<ProductDataConfig>() && Config<ProductSetConfig>() && Config<GiftConfig>() &&
                Config<GiftStallsConfig>() && Config<StoresConfig>() && Config<DirectPurchaseConfig>() &&
                Config<DirectPurchaseStallsConfig>() && Config<LevelSceneDataConfig>() && Config<LevelDataConfig>() &&
                Config<LevelFixedConfig>() && Config<LevelLoopStageConfig>() && Config<LevelStageConfig>() &&
                Config<DifficultyLevelConfig>() && Config<TreasureChainConfig>() && Config<ResourceConfig>() &&
                Config<ShopAdBoxConfig>() && Config<ReviveConfig>() && Config<VictoriesActivityConfigProcessed>() &&
                Config<LevelChestConfig>() && Config<ModelChestConfig>() && Config<BackGroundResourceConfig>() &&
                Config<ActivityInfoConfig>() && Config<GoldBlockActivityLevelConfig>() && Config<PosterDataConfig>() &&
                Config<ProductUnlockConfig>() && Config<ShortBattlePassConfig>() &&
                Config<ShortBattlePassRewardConfig>() && Config<GoldPigBankDataConfig>() &&
                Config<StarActivityRankConfig>() && Config<StarActivityPointAddConfig>() &&
                Config<StarActivityRankLimitConfig>() && Config<StarActivityRewardConfig>());
    EXPECT_TRUE(Config<LevelViewConst>() && Config<AdsConst>() && Config<LevelDataConst>() && Config<GiftConst>() &&
                Config<CommonConst>() && Config<VictoriesActivityConst>() && Config<BackgroundConst>() &&
                Config<GoldBlockConst>() && Config<DifficultyConst>() && Config<PropGuidConst>() &&
                Config<PigConst>() && Config<StarActivityConst>());
    // These are read as plain JSON by name and not as config classes, so the chains above don't
    // cover them.
    for (const char* json : {"UserGroupConfig", "cfgRankingStar", "cfbt_notification", "cfbt_notificationMessage"})
        EXPECT_TRUE(DataCfg::LoadJson(json).has_value()) << json;
    EXPECT_EQ(cf_const::nReviveTime, 30);
    // The constant and the table are written apart, so adding a chain stage means changing both.
    EXPECT_EQ(cf_const::treasureChainAllStageCount, static_cast<int>(Config<TreasureChainConfig>()->Rows().size()));
    // Compared with an empty list rather than tested for emptiness, so a failure prints the
    // offending lines. It stands last to catch what the loads above logged.
    EXPECT_EQ(BadLines(), std::vector<std::string>{});
}

// Every field of cf_const is written in the file, each with its own kind.
TEST_F(ContentPack, CfConstNamesEveryField) {
    auto doc = DataCfg::LoadJson("cf_const");
    ASSERT_TRUE(doc && doc->is_object());
    std::vector<std::string> missing;
// Checks for the key first, so a missing one is recorded and never looked up. A key with the wrong
// kind of value lands in the same list, which gathers all bad names for one report at the end.
#define CF_CONST_CHECK_(name, test) \
    if (!doc->contains(#name) || !(*doc)[#name].test()) missing.push_back(#name);
#define CF_INT_(name) CF_CONST_CHECK_(name, is_number_integer)
// Looser than the integer check: a float field may be written as 2, but an integer field may not
// be written as 2.0.
#define CF_FLOAT_(name) CF_CONST_CHECK_(name, is_number)
#define CF_TEXT_(name) CF_CONST_CHECK_(name, is_string)
#define CF_BOOL_(name) CF_CONST_CHECK_(name, is_boolean)
// Serves both lists and grids, and looks only at the outer array; the kind of the elements is not
// checked.
#define CF_LIST_(name) CF_CONST_CHECK_(name, is_array)
    // The field lists are the ones cf_const is declared by, so a field added there is checked here
    // with no edit.
    CF_CONST_INTS(CF_INT_)
    CF_CONST_FLOATS(CF_FLOAT_)
    CF_CONST_TEXTS(CF_TEXT_)
    CF_CONST_BOOLS(CF_BOOL_)
    CF_CONST_INT_LISTS(CF_LIST_)
    CF_CONST_INT_GRIDS(CF_LIST_)
    EXPECT_EQ(missing, std::vector<std::string>{});
    // The lists above find keys that are missing; the count finds extra ones. It has to be changed
    // along with the file whenever a key is added or removed.
    EXPECT_EQ(doc->size(), 152u);
}

TEST_F(ContentPack, ProductsSetsAndUnlocksResolve) {
    auto products = Config<ProductDataConfig>();
    // One text per product, made of shape and size of all its meshes and the colour of its first
    // material. A second product with the same text fails the insert.
    std::set<std::string> looks;
    for (const auto& [id, p] : products->Rows()) {
        SCOPED_TRACE("product " + std::to_string(id));
        ASSERT_TRUE(p->Model);
        engine::GameObject* model = Build(*p->Model);
        ASSERT_NE(model, nullptr);
        auto* mesh = model->GetComponent<engine::MeshFilter>();
        ASSERT_NE(mesh, nullptr);
        // Wide products must be wider than one slot, narrow ones fit one.
        const float tile = 0.5f;
        // A slot is 0.5 wide. A product of size 1 may be up to 0.5 wide, any other must be over
        // 0.5 and at most 1.0, so a mesh 0.8 wide fails as a size 1 product and passes as a size 2
        // one.
        EXPECT_TRUE(p->Size == 1 ? mesh->size.x <= tile : mesh->size.x > tile && mesh->size.x <= 2 * tile);
        std::ostringstream look;
        for (auto* m : model->GetComponentsInChildren<engine::MeshFilter>(true))
            look << m->shape << m->size.x << ',' << m->size.y << ',' << m->size.z << ';';
        auto* renderer = model->GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        const glm::vec4 c = renderer->sharedMaterials().at(0)->color();
        look << c.r << c.g << c.b;
        EXPECT_TRUE(looks.insert(look.str()).second) << "looks like another product";
        engine::Destroy(model);
    }
    // A set or an unlock row holds bare product ids, and nothing but this lookup ties them to the
    // product table.
    for (const auto& [id, set] : Config<ProductSetConfig>()->Rows())
        for (int p : set->Products) EXPECT_TRUE(products->GetRowData(p)) << "set " << id << " product " << p;
    for (const auto& [id, row] : Config<ProductUnlockConfig>()->Rows())
        for (int p : row->ProductIds) EXPECT_TRUE(products->GetRowData(p)) << "unlock " << id << " product " << p;
    // The star's model id must be a product row like any other.
    EXPECT_TRUE(products->GetRowData(Config<LevelDataConst>()->StarModelID));
}

// Products are told apart by silhouette and label, not by colour alone:
// every model's meshes are shapes the renderer builds (a misspelt name would
// be drawn as a plain box), a model is a plain box only where the product
// is one, and no two share the body's shape, colours and label.
TEST_F(ContentPack, ProductModelsDifferInShapeAndLabel) {
    // Product names, spelt as in the table, that may be plain boxes. Renaming such a product means
    // changing it here too, or its box is reported.
    const std::set<std::string> boxes{"Cereal Box", "Pizza Box", "Cookie Box", "Tissue Box",
                                      "Gum Pack",   "Milk Carton", "Orange Juice"};
    // A default mesh filter is the plain box, so its key is what an unknown shape name ends up
    // with. Any shape not called "Box" that has this key has fallen back to it.
    const uint64_t box = engine::render::ShapeKey(engine::MeshFilter{});
    // Maps a look to the first product that has it, so a failure can name the twin.
    std::map<std::string, std::string> looks;
    int labelled = 0;
    for (const auto& [id, p] : Config<ProductDataConfig>()->Rows()) {
        SCOPED_TRACE(p->Name);
        engine::GameObject* model = Build(*p->Model);
        ASSERT_NE(model, nullptr);
        for (auto* m : model->GetComponentsInChildren<engine::MeshFilter>(true)) {
            EXPECT_TRUE(m->shape == "Box" || engine::render::ShapeKey(*m) != box) << m->shape << " is drawn as a box";
        }
        const auto* body = model->GetComponent<engine::MeshFilter>();
        if (!boxes.count(p->Name)) {
            EXPECT_NE(engine::render::ShapeKey(*body), box) << "a plain box";
        }
        // The material's colour and the mesh's own are multiplied channel by channel, so two
        // products that reach the same result by different factors still count as alike.
        const glm::vec4 c = model->GetComponent<engine::MeshRenderer>()->sharedMaterials().at(0)->color() * body->colour;
        std::ostringstream look;
        // The separators keep neighbouring numbers from running together: without them 1 and 12
        // would read the same as 11 and 2.
        look << engine::render::ShapeKey(*body) << ' ' << c.r << ',' << c.g << ',' << c.b << ' ' << body->label << ' '
             << body->labelColour.r << ',' << body->labelColour.g << ',' << body->labelColour.b << ','
             << body->labelColour.a << ' ' << body->labelBand.x << ',' << body->labelBand.y << ' ' << body->labelMark;
        const auto [it, fresh] = looks.emplace(look.str(), p->Name);
        EXPECT_TRUE(fresh) << "looks like " << it->second;
        // Counts the product once if its label has a visible colour or a text; either is enough.
        labelled += body->labelColour.a > 0 || !body->label.empty();
        engine::Destroy(model);
    }
    // Whole-number arithmetic rounds the limit down: 42 looks ask for 126 / 4 = 31 labelled
    // products.
    EXPECT_GE(labelled, static_cast<int>(looks.size()) * 3 / 4) << "most products carry a label";
}

// What each scene's shelf model offers the levels: placeholder groups and
// whether a single-push shelf is there.
struct SceneShelves {
    // The group numbers found on the placeholders; level rows may name only these for their scene.
    std::set<int> groups;
    bool singlePush = false;
    int slots = 0;
};

// Works in two passes. The first builds each scene's shelf model and records what it offers; the
// second holds the level rows against that record, then follows the references from fixed levels,
// stage sets and loop steps down to the level rows.
TEST_F(ContentPack, ScenesAndLevelsResolve) {
    auto scenes = Config<LevelSceneDataConfig>();
    std::map<int, SceneShelves> shelvesOf;
    for (const auto& [id, scene] : scenes->Rows()) {
        SCOPED_TRACE("scene " + std::to_string(id));
        ASSERT_TRUE(scene->ShelfRes && scene->RoomRes);
        engine::GameObject* room = Build(*scene->RoomRes);
        EXPECT_NE(room, nullptr);
        // A missing room is only noted and the scene goes on, while a missing shelf ends the test,
        // since the loop below reads its placeholders.
        if (room) engine::Destroy(room);
        engine::GameObject* shelf = Build(*scene->ShelfRes);
        ASSERT_NE(shelf, nullptr);
        std::set<int> orders;
        for (ShelfPlaceHolder* h : shelf->GetComponentsInChildren<ShelfPlaceHolder>(true)) {
            // Orders must be unique within one scene; the same order in another scene is fine
            // because the set is made anew for each.
            EXPECT_TRUE(orders.insert(h->Order()).second) << "two shelves with order " << h->Order();
            EXPECT_NE(h->Type(), ShelfType::NoPush);
            EXPECT_EQ(h->gameObject()->layer(), engine::Layers::NameToLayer("Shelf"));
            EXPECT_NE(h->gameObject()->GetComponent<engine::BoxCollider>(), nullptr);
            shelvesOf[id].groups.insert(h->Group());
            // One placeholder of type Single is enough to mark the scene.
            shelvesOf[id].singlePush |= h->Type() == ShelfType::Single;
            shelvesOf[id].slots += h->Size() * 2;
        }
        // Counts distinct orders, so two placeholders that share one don't meet the minimum of
        // two.
        EXPECT_GE(orders.size(), 2u);
        engine::Destroy(shelf);
    }
    engine::GameObject* platform = Build(AssetRef("models/platforms/default", "Platform"));
    ASSERT_NE(platform, nullptr);
    int slots = 0;
    // The parts must be named Slot0 to Slot6; each one found adds 1, so a missing or renamed slot
    // leaves the sum below seven.
    for (int i = 0; i < 7; ++i) slots += shelftest::World::FindPart(platform, "Slot" + std::to_string(i)) != nullptr;
    EXPECT_EQ(slots, 7);
    engine::Destroy(platform);

    auto data = Config<LevelDataConfig>();
    auto sets = Config<ProductSetConfig>();
    auto products = Config<ProductDataConfig>();
    for (const auto& [id, row] : data->Rows()) {
        SCOPED_TRACE("LevelData " + std::to_string(id));
        // Must hold before the next line, where indexing the map with an unknown scene would
        // quietly add an empty entry and blame the groups instead.
        ASSERT_TRUE(scenes->GetRowData(row->SceneId));
        const SceneShelves& scene = shelvesOf[row->SceneId];
        for (const auto& [p, n] : row->Products) EXPECT_TRUE(products->GetRowData(p));
        for (int p : row->DynamicProducts) EXPECT_TRUE(products->GetRowData(p));
        for (const auto& [s, n] : row->ProductSets) EXPECT_TRUE(sets->GetRowData(s));
        for (int s : row->DynamicProductSets) EXPECT_TRUE(sets->GetRowData(s));
        for (int s : row->SupplementProductSets) EXPECT_TRUE(sets->GetRowData(s));
        // The keys are group numbers of the scene's shelf model. A group that isn't on any
        // placeholder there would be a state for nothing.
        for (const auto& [g, v] : row->ShelvesInitStates) EXPECT_TRUE(scene.groups.count(g)) << "group " << g;
        for (const auto& [g, v] : row->ShelvesShowCondition) {
            EXPECT_TRUE(scene.groups.count(g)) << "group " << g;
            // The condition is a fraction strictly between the ends: 0.5 passes, 0 and 1 don't.
            EXPECT_TRUE(v > 0 && v < 1);
        }
        EXPECT_GT(row->TotalProductCount, 0);
    }
    for (const auto& [level, row] : Config<LevelFixedConfig>()->Rows()) {
        EXPECT_FALSE(row->LevelIds.empty());
        // The two lists run side by side, one gold entry per stage, so a level with three stages
        // needs three entries.
        EXPECT_EQ(row->LevelIds.size(), row->GoldProductStage.size()) << "level " << level;
        for (int id : row->LevelIds) EXPECT_TRUE(data->GetRowData(id)) << "level " << level << " stage " << id;
    }
    // Loop steps name stage sets by label, not by id. The labels of all sets are gathered first,
    // so that each label a step uses can be shown to belong to at least one set.
    std::set<int> labels;
    for (const auto& [id, row] : Config<LevelStageConfig>()->Rows()) {
        EXPECT_EQ(row->LevelIds.size(), row->GoldProductStage.size()) << "set " << id;
        for (int l : row->TypeLabels) labels.insert(l);
        for (int s : row->LevelIds) EXPECT_TRUE(data->GetRowData(s)) << "set " << id << " stage " << s;
    }
    for (const auto& [id, step] : Config<LevelLoopStageConfig>()->Rows())
        for (int l : step->LevelSets) EXPECT_TRUE(labels.count(l)) << "loop step " << id << " label " << l;
    EXPECT_EQ(BadLines(), std::vector<std::string>{});
}

TEST_F(ContentPack, EconomyAndLiveOpsReferencesResolve) {
    auto stores = Config<StoresConfig>();
    auto gifts = Config<GiftConfig>();
    // Splits "20:1|2:3" into (20, 1) and (2, 3). Reading the first number stops at the colon by
    // itself. An empty text gives no pairs, and a piece that doesn't start with a number throws
    // and fails the test.
    const auto items = [](const std::string& text) {
        std::vector<std::pair<int, int>> out;
        std::stringstream s(text);
        std::string piece;
        while (std::getline(s, piece, '|')) out.emplace_back(std::stoi(piece), std::stoi(piece.substr(piece.find(':') + 1)));
        return out;
    };
    // The prop numbers a gift may hold. A new prop must be added here before a gift with it
    // passes.
    const std::set<int> props = {0, 1, 2, 10, 13, 14, 20, 21, 22};
    for (const auto& [id, g] : gifts->Rows()) {
        EXPECT_TRUE(stores->GetRowData(g->StoreId)) << "gift " << id;
        for (auto [prop, count] : items(g->Items)) EXPECT_TRUE(props.count(prop) && count > 0) << "gift " << id;
    }
    // The no-ads offer is the gift its store row sells, and it takes the ads away.
    bool noAdsGift = false;
    // Looks through all gifts on the no-ads store row and needs item 20 in at least one of them.
    for (const auto& [id, g] : gifts->Rows())
        if (g->StoreId == Config<GiftConst>()->AdStoreIndex)
            for (auto [prop, count] : items(g->Items)) noAdsGift |= prop == 20;
    EXPECT_TRUE(noAdsGift) << "store row " << Config<GiftConst>()->AdStoreIndex << " sells no gift with the no-ads item";
    for (const auto& [id, s] : Config<GiftStallsConfig>()->Rows()) {
        // A stall keeps its gifts as text such as "3|7", so the ids are split and converted before
        // the lookup.
        std::stringstream ids(s->GiftIds);
        std::string piece;
        while (std::getline(ids, piece, '|')) EXPECT_TRUE(gifts->GetRowData(std::stoi(piece))) << "stall " << id;
    }
    auto direct = Config<DirectPurchaseConfig>();
    for (const auto& [id, d] : direct->Rows()) {
        EXPECT_TRUE(stores->GetRowData(d->StoreId)) << "direct purchase " << id;
        ASSERT_TRUE(d->IconRes);
        EXPECT_TRUE(HasAsset(d->IconRes->AssetBundlePath(), d->IconRes->AssetName(), AssetType::Sprite)) << id;
    }
    for (const auto& [id, s] : Config<DirectPurchaseStallsConfig>()->Rows())
        for (int d : s->DirectPurchaseIds) EXPECT_TRUE(direct->GetRowData(d)) << "stall " << id;
    for (const auto& [id, t] : Config<TreasureChainConfig>()->Rows()) {
        // Only paid stages need a store row; for the free ones the store id is left unchecked.
        if (t->IsPaid) {
            EXPECT_TRUE(stores->GetRowData(t->StoreId)) << "treasure " << id;
        }
    }
    for (const auto& [id, p] : Config<GoldPigBankDataConfig>()->Rows()) {
        EXPECT_TRUE(stores->GetRowData(p->StoreId));
        EXPECT_LE(p->MinBuyGold, p->MaxBuyGold);
    }
    for (const auto& [id, b] : Config<BackGroundResourceConfig>()->Rows()) {
        // The path names the bundle and its last part the sprite: "a/b/c" stands for asset "c" in
        // bundle "a/b/c". Without a slash the whole path is used for both.
        const std::string asset = b->Path.substr(b->Path.rfind('/') + 1);
        EXPECT_TRUE(HasAsset(b->Path, asset, AssetType::Sprite)) << b->Path;
    }
    // The default skin is written as a path while the skin group holds row ids, so the two are
    // resolved in different ways.
    const std::string skin = Config<BackgroundConst>()->MainSceneSkinDefault;
    EXPECT_TRUE(HasAsset(skin, skin.substr(skin.rfind('/') + 1), AssetType::Sprite));
    for (int id : Config<BackgroundConst>()->MainSceneSkinGroup) EXPECT_TRUE(Config<BackGroundResourceConfig>()->GetRowData(id));
    for (const auto& [id, p] : Config<PosterDataConfig>()->Rows()) {
        ASSERT_TRUE(p->PosterAsset);
        EXPECT_TRUE(HasAsset(p->PosterAsset->AssetBundlePath(), p->PosterAsset->AssetName(), AssetType::Sprite));
    }
    // Chains the features walk without gaps.
    const auto ids1toN = [](const auto& rows) {
        // Counts along in the order the rows come, so 1, 2, 3 passes while 1, 3 and 0, 1 fail. An
        // empty table passes too.
        int expect = 1;
        for (const auto& [id, row] : rows)
            if (id != expect++) return false;
        return true;
    };
    EXPECT_TRUE(ids1toN(Config<GoldBlockActivityLevelConfig>()->Rows()));
    EXPECT_TRUE(ids1toN(Config<TreasureChainConfig>()->Rows()));
    EXPECT_TRUE(ids1toN(Config<ShopAdBoxConfig>()->Rows()));
    bool reviveZero = false;
    for (const auto& [id, r] : Config<ReviveConfig>()->Rows()) reviveZero |= r->SeviveTimes == 0;
    // One row with the value 0 is enough; its position in the table doesn't matter.
    EXPECT_TRUE(reviveZero);
    auto ranking = DataCfg::LoadJson("cfgRankingStar");
    ASSERT_TRUE(ranking);
    // One name fewer than the number of players is enough: 50 players need 49 names.
    EXPECT_GE(static_cast<int>((*ranking)["names"].size()), Config<StarActivityConst>()->StarActivityPlayerNumber - 1);
    for (const auto& [id, r] : Config<StarActivityRankConfig>()->Rows()) {
        // A rank is known by its big and small id together, and that same pair must appear both in
        // the limit table and in the reward table.
        bool limit = false, reward = false;
        for (const auto& [k, l] : Config<StarActivityRankLimitConfig>()->Rows())
            limit |= l->BigRankId == r->BigRankId && l->SmallRankId == r->SmallRankId;
        for (const auto& [k, w] : Config<StarActivityRewardConfig>()->Rows())
            reward |= w->BigRankId == r->BigRankId && w->SmallRankId == r->SmallRankId;
        EXPECT_TRUE(limit && reward) << "rank " << id;
    }
    // Battle-pass reward sets: levels 0..n-1, n >= 2, for every set a pass names.
    for (const auto& [id, pass] : Config<ShortBattlePassConfig>()->Rows()) {
        std::vector<int> levels;
        for (const auto& [k, r] : Config<ShortBattlePassRewardConfig>()->Rows())
            if (r->Set == pass->RewardsId) levels.push_back(r->Level);
        // Rows may stand in any order. Once sorted, each level must equal its index, which shows
        // gaps and doubles alike: 0, 2 fails at index 1, and so does 0, 0, 1.
        std::sort(levels.begin(), levels.end());
        ASSERT_GE(levels.size(), 2u) << "pass " << id;
        for (size_t i = 0; i < levels.size(); ++i) EXPECT_EQ(levels[i], static_cast<int>(i));
    }
    EXPECT_EQ(BadLines(), std::vector<std::string>{});
}

// Every key the energy, store and gift rules read is written in its file,
// with a value that keeps energy working (no key leaves a silent 0), and
// the catalogue joins each store row with at most one gift and one direct
// purchase.
TEST_F(ContentPack, EnergyStoreAndGiftKeysAreWritten) {
    // Reads the source file's text and not the loaded class, where an unwritten key can't be told
    // from a written 0. The key is what stands before the first comma; blank lines and lines
    // starting with # are dropped. A missing file gives an empty set, so each key is then
    // reported.
    const auto keys = [](const std::string& file) {
        std::set<std::string> out;
        std::stringstream in(ReadFile(fs::path(SHELF_SOURCE_DIR) / "content/bundles/config/const" / file));
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') out.insert(line.substr(0, line.find(',')));
        return out;
    };
    const std::set<std::string> common = keys("CommonConst.csv");
    for (const char* k : {"EnergyReduceValue", "EnergyAdSwitch", "BattlePassHitPointTime"})
        EXPECT_TRUE(common.count(k)) << k;
    const std::set<std::string> gift = keys("GiftConst.csv");
    for (const char* k : {"AdStoreIndex", "DailyLoginGuideFramePopTimes", "GiftStallsDefault", "GiftStallsDownTime",
                          "GiftStallsMax", "GiftStallsMin", "GiftStallsUpCondition", "IGGiftShowLevelsDaily",
                          "IGGiftShowRefreshCD", "IGGiftShowTimesDaily", "IsNewUdapteModel", "LvBuyProp",
                          "NoAdsGamePopNextShowCD", "NoAdsPopIsOpen", "NoAdsPopShowTimes",
                          "NoAdsSettlementPopNextShowCD", "UnlockNoAdsLv"})
        EXPECT_TRUE(gift.count(k)) << k;

    EXPECT_GT(cf_const::addEnergyTime, 0);
    EXPECT_GT(Config<CommonConst>()->BattlePassHitPointTime, 0);
    EXPECT_GT(Config<CommonConst>()->EnergyReduceValue, 0);
    EXPECT_GT(cf_const::maxEnergyRecover, 0);
    // Energy may not recover past the upper limit; the two may be equal.
    EXPECT_GE(cf_const::maxEnergyUpperLimit, cf_const::maxEnergyRecover);
    // Here -1 is allowed, unlike the values around it, which must be above zero.
    EXPECT_GE(cf_const::unlimitedEnergyLv, -1);
    EXPECT_GT(cf_const::buyEnergyNeedGold, 0);
    EXPECT_GT(cf_const::buyOnecGetEnergyNum, 0);
    EXPECT_GT(cf_const::watchOnecAdGetEnergyNum, 0);

    // The joined catalogue must have as many entries as the table has rows, so no row was dropped
    // or merged on the way.
    EXPECT_EQ(StoreRef::Instance().DictionaryStoreInfos().size(), Config<StoresConfig>()->Rows().size());
    // Counters by store id. A new entry starts at 0, so the first row on a store gives 1 and a
    // second one gives 2, which fails and names that second row.
    std::map<int, int> gifts, direct;
    for (const auto& [id, g] : Config<GiftConfig>()->Rows()) EXPECT_EQ(++gifts[g->StoreId], 1) << "gift " << id;
    for (const auto& [id, d] : Config<DirectPurchaseConfig>()->Rows())
        EXPECT_EQ(++direct[d->StoreId], 1) << "direct purchase " << id;
}

TEST_F(ContentPack, EverySoundKeyHasAClip) {
    // The names must match the clips in the bundle exactly. A new sound isn't picked up from the
    // code and has to be added here by hand.
    for (const char* key : {"game_bgm", "button", "selected", "combo1", "combo2", "combo3", "combo4", "combo5", "combo6",
                            "prop_hint", "prop_back", "victory_firework", "victory", "victory_star", "fail",
                            "pig_bank_gold_in", "chest_open"}) {
        auto clip = abm->LoadAsset("sounds", key, AssetType::AudioClip);
        ASSERT_TRUE(clip) << key;
        // A clip that is found but has no length would play nothing, so it fails as well.
        EXPECT_GT(clip->length, 0.0) << key;
    }
}

// The callers' argument counts of the keys that take arguments; every other
// key is shown as it stands and must hold no placeholder.
const std::map<std::string, int> kArgs = {
    {"Language29", 1},  {"Language157", 1}, {"Language208", 1}, {"Language209", 1}, {"Language389", 1},
    {"Language494", 1}, {"Language549", 1}, {"Language802", 1}, {"Language2410", 1}, {"Language371", 2},
    {"Language497", 2}, {"Language649", 2}, {"Language550", 2}, {"Language551", 2}};

// Works on the source tree alone and so needs no world and no loaded bundles.
TEST(ContentTexts, EveryKeyOfTheCodeIsThereWithItsPlaceholders) {
    const fs::path content = fs::path(SHELF_SOURCE_DIR) / "content/bundles/config/language";
    engine::json::Json english;
    ASSERT_TRUE(engine::json::Parse(ReadFile(content / "English.json"), english));
    engine::json::Json list;
    ASSERT_TRUE(engine::json::Parse(ReadFile(content / "LanguageConfig.json"), list));
    EXPECT_EQ(list["Default"]["name"], "English");

    std::set<std::string> used;
    // Searches the whole source tree, so a key newly used in the code is checked without an edit
    // here. A key put together at run time isn't found this way.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(SHELF_SOURCE_DIR) / "src")) {
        if (!e.is_regular_file()) continue;
        const std::string text = ReadFile(e.path());
        // The opening quote is part of the search and the closing one ends the number, so
        // "Language29" in quotes gives 29 while "LanguageConfig" is passed over.
        for (const std::string& n : NumberedPieces(text, "\"Language", '"')) used.insert("Language" + n);
    }
    for (const auto& [k, n] : kArgs) used.insert(k);
    for (const std::string& k : used) EXPECT_TRUE(english.contains(k)) << k;

    // Covers each text of the file, also those the code search didn't find.
    for (const auto& [k, entry] : english.items()) {
        const std::string value = entry["value"];
        // A set, so a placeholder used twice in a sentence counts once and their order is free, as
        // translations may need.
        std::set<int> seen;
        for (const std::string& n : NumberedPieces(value, "{", '}')) seen.insert(std::stoi(n));
        const auto args = kArgs.find(k);
        const int n = args == kArgs.end() ? 0 : args->second;
        std::set<int> expected;
        // A key with two arguments must show exactly {0} and {1}. A text with only {1} fails, and
        // so does a {0} in a text whose key isn't in kArgs.
        for (int i = 0; i < n; ++i) expected.insert(i);
        EXPECT_EQ(seen, expected) << k << ": \"" << value << "\"";
    }
}

// What the pack promises the game: the counts and the teaching curve.
TEST_F(ContentPack, HoldsTheCurveItPromises) {
    auto products = Config<ProductDataConfig>();
    const int star = Config<LevelDataConst>()->StarModelID;
    int narrow = 0, wide = 0;
    for (const auto& [id, p] : products->Rows()) {
        // The star isn't one of the ordinary products and doesn't count towards the promised
        // number.
        if (id == star) continue;
        narrow += p->Size == 1;
        wide += p->Size == 2;
    }
    EXPECT_GE(narrow + wide, 40);
    EXPECT_GT(wide, 0);
    EXPECT_GT(narrow, 0);

    auto fixed = Config<LevelFixedConfig>();
    auto data = Config<LevelDataConfig>();
    EXPECT_GE(fixed->Rows().size(), 30u);
    // The row count alone would let a gap through; this asks for each of the levels 1 to 30.
    for (int level = 1; level <= 30; ++level) EXPECT_TRUE(fixed->GetRowData(level)) << level;
    // Level 1 teaches: one small stage, no clock, fixed products.
    auto first = data->GetRowData(fixed->GetRowData(1)->LevelIds.at(0));
    EXPECT_EQ(fixed->GetRowData(1)->LevelIds.size(), 1u);
    EXPECT_EQ(first->Time, 0);
    EXPECT_LE(first->TotalProductCount, 4);
    EXPECT_FALSE(first->Products.empty());

    // Whether a scene's shelf model has a placeholder of type Single. It is worked out once per
    // scene, since many stages can share one.
    std::map<int, bool> singlePushScene;
    auto scenes = Config<LevelSceneDataConfig>();
    for (const auto& [id, scene] : scenes->Rows()) {
        engine::GameObject* shelf = Build(*scene->ShelfRes);
        ASSERT_NE(shelf, nullptr);
        for (ShelfPlaceHolder* h : shelf->GetComponentsInChildren<ShelfPlaceHolder>(true))
            singlePushScene[id] |= h->Type() == ShelfType::Single;
        engine::Destroy(shelf);
    }
    // Each counter grows by at most 1 per level, however many of its stages have the feature. A
    // level with three stages counts under both multi and three.
    int singlePush = 0, hidden = 0, multi = 0, three = 0, timed = 0, untimed = 0, golden = 0;
    std::vector<int> groups;
    for (const auto& [level, row] : fixed->Rows()) {
        multi += row->LevelIds.size() >= 2;
        three += row->LevelIds.size() >= 3;
        int total = 0, time = 0;
        bool single = false, hides = false;
        for (int id : row->LevelIds) {
            auto stage = data->GetRowData(id);
            total += stage->TotalProductCount;
            // Summed over the stages, so one stage with a clock makes the level timed, and it is
            // untimed only if all its stages have 0.
            time += stage->Time;
            single |= singlePushScene[stage->SceneId];
            // Any starting state other than 1 marks the level as one with hidden shelves.
            for (const auto& [g, state] : stage->ShelvesInitStates) hides |= state != 1;
        }
        singlePush += single;
        hidden += hides;
        timed += time > 0;
        untimed += time == 0;
        golden += std::count(row->GoldProductStage.begin(), row->GoldProductStage.end(), 1) > 0;
        // The sums below pick levels by position, so the rows must come in ascending order from
        // level 1: groups[0] is then level 1 and groups[29] level 30.
        groups.push_back(total);
    }
    EXPECT_GT(singlePush, 0);
    EXPECT_GT(hidden, 0);
    EXPECT_GT(multi, 0);
    EXPECT_GT(three, 0);
    EXPECT_GT(timed, 0);
    // Level 1 has no clock already, so more than one asks for a further untimed level.
    EXPECT_GT(untimed, 1);
    EXPECT_GT(golden, 0);
    // Rising difficulty: each third of the authored levels holds more groups.
    const auto sum = [&](size_t from, size_t to) {
        // The end is left out: sum(0, 10) adds levels 1 to 10 and sum(10, 20) levels 11 to 20.
        int s = 0;
        for (size_t i = from; i < to; ++i) s += groups[i];
        return s;
    };
    EXPECT_LT(sum(0, 10), sum(10, 20));
    EXPECT_LT(sum(10, 20), sum(20, 30));

    // Every loop level gets a stage set from the schedule, through the real choice.
    for (int level = 31; level <= 230; ++level) {
        // Seeds the choice with the level's number before each call, so a level draws the same set
        // on each run and a failure can be repeated.
        GameManager::CreateLevelRandom() = FixedRandom(level);
        std::shared_ptr<const LevelLoopStage> step;
        auto set = GameManager::Instance()->GetLoopLevel(level, step);
        // The set is the return value and the schedule step comes back through the argument; both
        // must be there.
        ASSERT_TRUE(set && step) << level;
        for (int id : set->LevelIds) EXPECT_TRUE(data->GetRowData(id)) << level;
    }
    // The dynamic difficulty has a row for every step it may pick.
    auto difficulty = Config<DifficultyConst>();
    auto rows = Config<DifficultyLevelConfig>();
    std::set<int> steps;
    for (const auto& [id, r] : rows->Rows()) steps.insert(r->LevelIndex);
    // Both ends are included: a range from 1 to 3 needs rows for 1, 2 and 3.
    for (int s = difficulty->DifficultyMin; s <= difficulty->DifficultyMax; ++s) EXPECT_TRUE(steps.count(s)) << s;
    // This constant repeats the number of authored levels, so adding a level means raising it too.
    EXPECT_EQ(difficulty->DifficultyLevelControl, static_cast<int>(fixed->Rows().size()));
}

// The desktop store sells what the Stores table names, at its prices.
TEST_F(ContentPack, TheDevelopmentStoreListsEveryStoreProduct) {
    // With exceptions off, a broken or missing file yields a value that is no object, and the
    // assertion below reports it instead of a throw.
    const nlohmann::json settings =
        nlohmann::json::parse(ReadFile(fs::path(SHELF_SOURCE_DIR) / "content/settings.json"), nullptr, false);
    ASSERT_TRUE(settings.is_object());
    // The defaults let a missing section or list fall through to a null value, which the array
    // check then turns into a plain failure.
    const nlohmann::json listed = settings.value("purchases", nlohmann::json::object()).value("products", nlohmann::json());
    ASSERT_TRUE(listed.is_array());
    std::map<std::string, std::string> prices;
    for (const nlohmann::json& p : listed) {
        // Both fields must be strings before they are read as such below; the entry itself is
        // printed if not.
        ASSERT_TRUE(p.is_object() && p.value("id", nlohmann::json()).is_string() &&
                    p.value("price", nlohmann::json()).is_string())
            << p.dump();
        EXPECT_TRUE(prices.emplace(p["id"].get<std::string>(), p["price"].get<std::string>()).second)
            << "listed twice: " << p.dump();
    }
    auto stores = Config<StoresConfig>();
    // An empty table would pass the loop below without checking anything.
    ASSERT_GT(stores->GetRowCount(), 0);
    for (const auto& [id, row] : stores->Rows()) {
        auto it = prices.find(row->GoogleProductId);
        ASSERT_NE(it, prices.end()) << "store row " << id << " (" << row->GoogleProductId << ") is not listed";
        char dollars[32];
        // Prices are compared as text, so the listed one must have the dollar sign and two
        // decimals: 5 becomes "$5.00". Rounding to cents also hides that 4.99 isn't exact as a
        // float.
        std::snprintf(dollars, sizeof dollars, "$%.2f", static_cast<double>(row->UsDollor));
        EXPECT_EQ(it->second, dollars) << row->GoogleProductId;
    }
}

// The live-ops issues are open on the pinned test date (2026-03-10 04:00 UTC).
TEST_F(ContentPack, LiveOpsIssuesAreOpenOnThePinnedDate) {
    const auto seconds = [](const std::string& yyyymmddhhmmss) {
        // Only the first eight digits are used: "20260301" gives year 2026, month 3, day 1. Any
        // time of day after them is dropped and the start counts from midnight UTC.
        const int y = std::stoi(yyyymmddhhmmss.substr(0, 4)), mo = std::stoi(yyyymmddhhmmss.substr(4, 2)),
                  d = std::stoi(yyyymmddhhmmss.substr(6, 2));
        return shelftest::World::UtcMs(y, mo, d, 0, 0, 0) / 1000;
    };
    const int64_t now = shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0) / 1000;
    for (const auto& [id, a] : Config<ActivityInfoConfig>()->Rows()) {
        ASSERT_EQ(a->Toggle, 1);
        // One round is the open time followed by the pause.
        const int64_t period = a->CoolTime + a->ContinuedTime;
        ASSERT_GT(period, 0);
        // The remainder is how far into its round the activity is. Started 9 days earlier, with 3
        // days open and 1 day of pause, it gives 9 % 4 = 1, which is below 3 and so open; a
        // remainder of 3 would fall in the pause.
        EXPECT_LT((now - seconds(a->StartTime)) % period, a->ContinuedTime) << "activity " << id;
    }
    // The treasure chain goes through the same rounds, but its times come from cf_const and not
    // from the activity table.
    const int64_t chainPeriod = cf_const::treasureChainIssueContinuedTime + cf_const::treasureChainCoolDownTime;
    EXPECT_LT((now - seconds(cf_const::treasureChainStartTime)) % chainPeriod, cf_const::treasureChainIssueContinuedTime);
    auto pass = Config<ShortBattlePassConfig>()->GetRowData(1);
    // For the pass, only row 1 is checked, and only that it has a start time; where the date falls
    // in its run isn't worked out here.
    ASSERT_TRUE(pass && !pass->StarTime.IsDefault);
}

}  // namespace
