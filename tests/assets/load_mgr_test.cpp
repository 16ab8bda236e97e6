#include "src/assets/load_mgr.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/application.h"
#include "engine/device/device.h"
#include "engine/ui/text.h"
#include "src/core/util_file.h"
#include "tests/engine/bundle/bundle_fixture.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;
using engine::bundle::AssetType;

// A builder that renames its root: the copy must still carry the
// template's name.
engine::TemplateRegistration g_tip("Prefabs/UI/LoadMgrTip", [](engine::GameObject& root) {
    root.SetName("Renamed by its builder");
    engine::GameObject::Create("Label", &root);
});

struct LangIndex {
    std::string defaultLanguage;
    std::vector<std::string> languages;
};
void from_json(const nlohmann::json& j, LangIndex& l) {
    j.at("default").get_to(l.defaultLanguage);
    j.at("languages").get_to(l.languages);
}

struct Fixture {
    shelftest::World world;
    fs::path root = fs::path(world.dataDir()) / "package/resources";

    Fixture() {
        bundletest::WriteFiles(root, {
            {"WordsBlock.txt", "built in"},
            {"Json/cf_lang.json", R"({"default": "en", "languages": ["en", "de"]})"},
            {"Json/bad.json", "{not json"},
            {"Json/other.json", R"({"default": 3})"},
            {"Prefabs/Models/Crate.tree.json", R"({"name": "Ignored", "children": [{"name": "Lid"}]})"},
            {"UI/Icons/icons.sprite.json",
             R"({"width": 32, "height": 16, "sprites": [{"name": "coin", "width": 16, "height": 16}]})"},
            {"UI/Icons/star.sprite.json", R"({"width": 8, "height": 8})"},
            {"UI/Icons/coin.txt", "a text named coin"},
        });
        engine::Application::SetPackagePath(world.dataDir() + "/package");
    }
    ~Fixture() { engine::Application::SetPackagePath(""); }
};

TEST(LoadMgr, LoadResCopiesCarryTheTemplateNameExactly) {
    Fixture f;
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    engine::GameObject* tip = LoadMgr::LoadRes("Prefabs/UI/LoadMgrTip", canvas);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->name(), "LoadMgrTip");
    EXPECT_EQ(tip->parent(), canvas);
    engine::GameObject* crate = LoadMgr::LoadRes("Prefabs/Models/Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->name(), "Crate");
    ASSERT_EQ(crate->childCount(), 1u);

    // The component form, and a copy without the component kept nowhere.
    engine::Transform* placed = LoadMgr::LoadRes<engine::Transform>("Prefabs/UI/LoadMgrTip", canvas);
    ASSERT_EQ(canvas->childCount(), 2u);
    EXPECT_EQ(placed, &canvas->child(1)->transform());
    EXPECT_EQ(LoadMgr::LoadRes<engine::Text>("Prefabs/UI/LoadMgrTip", canvas), nullptr);
    EXPECT_EQ(canvas->childCount(), 2u);

    EXPECT_EQ(LoadMgr::LoadRes("Prefabs/UI/Missing"), nullptr);
    EXPECT_EQ(LoadMgr::LoadRes("../Prefabs/UI/LoadMgrTip"), nullptr);
    EXPECT_TRUE(f.world.Logged("refused the path \"../Prefabs/UI/LoadMgrTip\""));
}

TEST(LoadMgr, LoadTextPrefersThePatchFolderFile) {
    Fixture f;
    EXPECT_EQ(LoadMgr::LoadText("WordsBlock", ".txt"), "built in");
    Util::File::WriteFile("WordsBlock.txt", "patched");
    EXPECT_EQ(LoadMgr::LoadText("WordsBlock", ".txt"), "patched");
    EXPECT_EQ(LoadMgr::LoadText("WordsBlock", ".csv"), "built in") << "only the file of that extension counts";

    EXPECT_EQ(LoadMgr::LoadText("Nothing", ".txt"), std::nullopt);
    EXPECT_EQ(LoadMgr::LoadText("UI/Icons/star", ".txt"), std::nullopt) << "a sprite is not text";
    EXPECT_EQ(LoadMgr::Load<AssetType::Sprite>("UI/Icons/star")->width, 8);
    EXPECT_EQ(LoadMgr::LoadSprite("UI/Icons/icons")->height, 16);
    EXPECT_TRUE(f.world.logs().empty());

    // A traversal refused, even with a file where it points.
    Util::File::WriteFile("Secret.txt", "patch folder");
    EXPECT_EQ(LoadMgr::LoadText("../" + engine::Device::Current().AppVersion() + "/Secret", ".txt"), std::nullopt);
    EXPECT_EQ(LoadMgr::LoadText("WordsBlock", "/../../x"), "built in") << "the patch name is refused, not read";
    EXPECT_EQ(f.world.CountLogged("refused the"), 2);
}

TEST(LoadMgr, LoadJsonMapsAStruct) {
    Fixture f;
    std::optional<LangIndex> index = LoadMgr::LoadJson<LangIndex>("Json/cf_lang");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->defaultLanguage, "en");
    EXPECT_EQ(index->languages, (std::vector<std::string>{"en", "de"}));
    Util::File::WriteFile("Json/cf_lang.json", R"({"default": "fr", "languages": ["fr"]})");
    EXPECT_EQ(LoadMgr::LoadJson<LangIndex>("Json/cf_lang")->defaultLanguage, "fr");

    EXPECT_FALSE(LoadMgr::LoadJson<LangIndex>("Json/none"));
    EXPECT_TRUE(f.world.logs().empty());
    EXPECT_FALSE(LoadMgr::LoadJson<LangIndex>("Json/bad"));
    EXPECT_TRUE(f.world.Logged("LoadMgr.LoadJson: Json/bad is not JSON"));
    EXPECT_FALSE(LoadMgr::LoadJson<LangIndex>("Json/other"));
    EXPECT_TRUE(f.world.Logged("LoadMgr.LoadJson: Json/other does not fit"));
}

TEST(LoadMgr, LoadAtlasSpriteFindsASheetSpriteAndKeepsTheAtlas) {
    Fixture f;
    std::optional<engine::bundle::Asset> coin = LoadMgr::LoadAtlasSprite("UI/Icons", "coin");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->type, AssetType::Sprite) << "the sprite, not the text of that name";
    EXPECT_EQ(coin->width, 16);
    EXPECT_EQ(LoadMgr::m_pAtlasDic.size(), 1u);
    EXPECT_EQ(LoadMgr::m_pAtlasDic.at("UI/Icons").size(), 4u);  // icons, coin, coin text, star

    // Later calls read the kept atlas, not the files.
    fs::remove_all(f.root / "UI");
    EXPECT_TRUE(LoadMgr::LoadAtlasSprite("UI/Icons", "star"));
    EXPECT_FALSE(LoadMgr::LoadAtlasSprite("UI/Icons", "gem"));
    LoadMgr::LoadAtlas("UI/Icons");
    EXPECT_TRUE(LoadMgr::FindSpriteFormBuffer("UI/Icons", "coin")) << "a kept atlas is not loaded again";

    LoadMgr::DeleteAtlas("UI/Icons");
    EXPECT_FALSE(LoadMgr::FindSpriteFormBuffer("UI/Icons", "coin"));
    EXPECT_FALSE(LoadMgr::LoadAtlasSprite("UI/Icons", "coin"));
    EXPECT_TRUE(LoadMgr::m_pAtlasDic.at("UI/Icons").empty()) << "an atlas with nothing in it is kept too";
}

}  // namespace
