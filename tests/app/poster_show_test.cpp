// A poster place on a screen: which poster it shows from its id list, and
// what it shows when ids, rows or templates are missing.
#include "src/app/poster_show.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/bundle/node_tree.h"
#include "engine/bundle/pack.h"
#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "src/assets/asset_bundle_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/files.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

const engine::TemplateRegistration posterA("Tests/Posters/BannerA", [](engine::GameObject&) {});
const engine::TemplateRegistration posterB("Tests/Posters/BannerB", [](engine::GameObject&) {});

// Two posters in a bundle, a third row whose template is not there.
class Posters {
public:
    Posters() {
        const fs::path dir = fs::path(world.dataDir()) / "fixture";
        shelftest::WriteText(dir / "content/ui/posters/BannerA.template.json", R"({"template": "Tests/Posters/BannerA"})");
        shelftest::WriteText(dir / "content/ui/posters/BannerB.template.json", R"({"template": "Tests/Posters/BannerB"})");
        engine::bundle::PackOptions o;
        o.source = dir / "content";
        o.output = dir / "package";
        packed = engine::bundle::Pack(o).ok;
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir / "package").string());
        loaded = shelftest::LoadConfigTexts(
            world, {{"config/tables/PosterData",
                     "# Id,Name,PosterAsset\n1,A,ui/posters/BannerA\n2,B,ui/posters/BannerB\n3,Gone,ui/posters/Gone\n"}});
    }

    // A place with a placeholder child and these ids, started.
    engine::GameObject* Place(const std::vector<int>& ids) {
        engine::GameObject* place = engine::GameObject::Create("Place");
        engine::GameObject::Create("Placeholder", place);
        place->AddComponent<PosterShow>()->_showPosterIds = ids;
        world.Step(2);
        return place;
    }

    static std::vector<std::string> Children(engine::GameObject* place) {
        std::vector<std::string> names;
        for (size_t i = 0; i < place->childCount(); ++i) names.push_back(place->child(i)->name());
        return names;
    }

    shelftest::World world;
    bool packed = false;
    bool loaded = false;
};

TEST(PosterShow, ShowsOneFoundPosterInPlaceOfThePlaceholder) {
    Posters p;
    ASSERT_TRUE(p.packed);
    ASSERT_TRUE(p.loaded);
    struct Case {
        const char* name;
        std::vector<int> ids;
        std::vector<std::string> children;
        size_t candidates;
    };
    const Case cases[] = {
        {"one poster", {1}, {"BannerA"}, 1},
        {"an id without a row is skipped", {9, 2}, {"BannerB"}, 1},
        {"a template that does not load shows nothing", {3}, {}, 1},
        {"no row at all", {9}, {}, 0},
        {"no ids keep the placeholder", {}, {"Placeholder"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* place = p.Place(c.ids);
        EXPECT_EQ(Posters::Children(place), c.children);
        EXPECT_EQ(place->GetComponent<PosterShow>()->_canShowPosters.size(), c.candidates);
        engine::Destroy(place);
        p.world.Step();
    }
}

TEST(PosterShow, PicksAtRandomAmongTheCandidates) {
    Posters p;
    ASSERT_TRUE(p.loaded);
    std::set<std::string> shown;
    for (int i = 0; i < 40 && shown.size() < 2; ++i) {
        engine::GameObject* place = p.Place({1, 2});
        const std::vector<std::string> children = Posters::Children(place);
        ASSERT_EQ(children.size(), 1u);
        shown.insert(children[0]);
        engine::Destroy(place);
        p.world.Step();
    }
    EXPECT_EQ(shown, (std::set<std::string>{"BannerA", "BannerB"}));
}

TEST(PosterShow, NodeTreesPlaceItByTypeName) {
    Posters p;
    ASSERT_TRUE(p.loaded);
    std::string error;
    auto tree = engine::ReadNodeTree(
        R"({"name": "Shop", "children": [{"name": "Banner", "components": [{"type": "PosterShow", "_showPosterIds": [2]}],
            "children": [{"name": "Placeholder"}]}]})",
        "Shop", error);
    ASSERT_TRUE(tree) << error;
    engine::GameObject* shop = engine::Instantiate(engine::NodeTreeTemplate(tree));
    p.world.Step(2);
    engine::GameObject* banner = shop->child(0);
    ASSERT_TRUE(banner);
    EXPECT_EQ(Posters::Children(banner), (std::vector<std::string>{"BannerB"}));
}

}  // namespace
