#include "engine/resources/resources.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/scene3d/material.h"
#include "engine/scene3d/mesh.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "tests/engine/bundle/bundle_fixture.h"
#include "tests/support/world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using bundle::Asset;
using bundle::AssetType;

TemplateRegistration g_dialog("ResTest/Dialog", [](GameObject& root) { GameObject::Create("FromCode", &root); });

struct Fixture {
    shelftest::World world;
    fs::path root = fs::path(world.dataDir()) / "res";

    Fixture() {
        bundletest::WriteFiles(world.dataDir(), {{"secret.txt", "outside the root"}});
        bundletest::WriteFiles(root, {
            {"WordsBlock.txt", "bad\nworse\n"},
            {"Json/cf_lang.json", R"({"default": "en"})"},
            {"Data/blob.bin", std::string("\0\1\2", 3)},
            {"UI/icons.sprite.json",
             R"({"width": 64, "height": 32, "sprites": [{"name": "coin", "width": 16, "height": 16},
                                                       {"name": "gem", "width": 8, "height": 8}]})"},
            {"UI/icons/star.sprite.json", R"({"width": 4, "height": 4})"},
            {"UI/icons/readme.txt", "not a sprite"},
            {"UI/icons/deeper/hidden.sprite.json", R"({"width": 1, "height": 1})"},
            {"Audio/click.clip.json", R"({"length": 0.25})"},
            {"ResTest/Box.tree.json", R"({"children": [{"name": "Lid"}]})"},
            {"ResTest/Dialog.tree.json", R"({"children": [{"name": "FromFile"}]})"},
            {"ResTest/Alias.template.json", R"({"template": "ResTest/Dialog"})"},
            {"ResTest/Dangling.template.json", R"({"template": "ResTest/Nowhere"})"},
            {"ResTest/Broken.tree.json", R"({"children": {}})"},
        });
        Resources::SetRoot(root.string());
    }
};

std::vector<std::string> Names(const std::vector<Asset>& assets) {
    std::vector<std::string> out;
    for (const Asset& a : assets) out.push_back(a.name + ":" + bundle::AssetTypeName(a.type));
    return out;
}

TEST(Resources, LoadFindsEachKindByPathWithoutItsSuffix) {
    Fixture f;
    auto words = Resources::Load("WordsBlock", AssetType::Text);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->data, "bad\nworse\n");
    EXPECT_TRUE(words->alive());
    EXPECT_EQ(Resources::Load("Json/cf_lang", AssetType::Text)->data, R"({"default": "en"})");
    EXPECT_EQ(Resources::Load("Data/blob", AssetType::Bytes)->data, std::string("\0\1\2", 3));
    auto sheet = Resources::Load("UI/icons", AssetType::Sprite);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->width, 64);
    EXPECT_EQ(sheet->height, 32);
    EXPECT_DOUBLE_EQ(Resources::Load("Audio/click", AssetType::AudioClip)->length, 0.25);

    // Only the kind asked for, only the path's own folder, nothing quietly.
    EXPECT_FALSE(Resources::Load("WordsBlock", AssetType::Bytes));
    EXPECT_FALSE(Resources::Load("UI/coin", AssetType::Sprite));
    EXPECT_FALSE(Resources::Load("UI/icons/hidden", AssetType::Sprite));
    EXPECT_FALSE(Resources::Load("Nothing/here", AssetType::Text));
    EXPECT_TRUE(f.world.logs().empty());
}

TEST(Resources, TemplatesPreferTheRegisteredOneThenReadTheirFile) {
    Fixture f;
    auto box = Resources::Load("ResTest/Box", AssetType::Template);
    ASSERT_TRUE(box);
    GameObject* copy = Instantiate(box->tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Box");
    ASSERT_EQ(copy->childCount(), 1u);
    EXPECT_EQ(copy->child(0)->name(), "Lid");

    auto dialog = Resources::Load("ResTest/Dialog", AssetType::Template);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->tmpl, Template::Find("ResTest/Dialog")) << "the registered one wins over the file";
    EXPECT_EQ(Resources::Load("ResTest/Alias", AssetType::Template)->tmpl, Template::Find("ResTest/Dialog"));

    EXPECT_FALSE(Resources::Load("ResTest/Dangling", AssetType::Template));
    EXPECT_TRUE(f.world.Logged("names the template \"ResTest/Nowhere\", which is not registered"));
    EXPECT_FALSE(Resources::Load("ResTest/Broken", AssetType::Template));
    EXPECT_TRUE(f.world.Logged("Broken.tree.json: Node tree Broken: node Broken: \"children\" must be an array"));
}

TEST(Resources, LoadAllGivesTheFileWithItsSubAssetsThenTheFolder) {
    Fixture f;
    EXPECT_EQ(Names(Resources::LoadAll("UI/icons")),
              (std::vector<std::string>{"icons:sprite", "coin:sprite", "gem:sprite", "readme:text", "star:sprite"}));
    EXPECT_EQ(Names(Resources::LoadAll("ResTest/Dialog")),
              (std::vector<std::string>{"Dialog:template", "Dialog:template"}));
    EXPECT_TRUE(Resources::LoadAll("Nothing").empty());
}

TEST(Resources, PathsThatCouldLeaveTheRootAreRefused) {
    Fixture f;
    for (const char* path : {"../secret", "/etc/passwd", "res/../../secret", "./WordsBlock", "UI//icons", "UI/",
                             "UI\\icons", "C:secret", "", "Words\nBlock"}) {
        SCOPED_TRACE(path);
        f.world.ClearLogs();
        EXPECT_FALSE(Resources::Load(path, AssetType::Text));
        EXPECT_TRUE(Resources::LoadAll(path).empty());
        EXPECT_EQ(f.world.CountLogged("Resources: refused the path"), 2);
    }
}

TEST(Resources, TheRootDefaultsToThePackageResourcesFolder) {
    Fixture f;
    Resources::SetRoot("");
    const std::string saved = Application::packagePath();
    Application::SetPackagePath("");
    EXPECT_EQ(Resources::root(), "");
    EXPECT_FALSE(Resources::Load("WordsBlock", AssetType::Text));

    bundletest::WriteFiles(fs::path(f.world.dataDir()) / "pkg/resources", {{"WordsBlock.txt", "packaged"}});
    Application::SetPackagePath(f.world.dataDir() + "/pkg");
    EXPECT_EQ(Resources::Load("WordsBlock", AssetType::Text)->data, "packaged");

    Resources::SetRoot(f.root.string());
    RunResets();
    EXPECT_EQ(Resources::root(), f.world.dataDir() + "/pkg/resources") << "the harness puts the default back";
    Application::SetPackagePath(saved);
}

TEST(Resources, UnloadUnusedAssetsKeepsWhatIsNamedOrHeld) {
    shelftest::World world;
    auto bytes = std::make_shared<const std::string>("pixels");
    for (const char* name : {"icon", "wood", "spare"}) Sprite::Register(name, 1, 1, bytes);
    const std::shared_ptr<const Sprite> held = Sprite::Register("held", 1, 1, bytes);
    AudioClip::Register("music", 1.0);
    AudioClip::Register("click", 0.25);

    GameObject* panel = GameObject::Create("Panel");
    panel->UseTransform<RectTransform>();
    GameObject* icon = GameObject::Create("Icon", panel);
    icon->AddComponent<Image>()->sprite = "icon";
    icon->SetActive(false);  // an inactive object still names it
    GameObject* shelf = GameObject::Create("Shelf");
    auto wood = std::make_shared<Material>("Standard");
    wood->SetMainTexture("wood");
    shelf->AddComponent<MeshRenderer>()->SetSharedMaterial(wood);
    shelf->AddComponent<AudioSource>()->SetClip(AudioClip::Find("music"));

    EXPECT_EQ(Resources::UnloadUnusedAssets(), 2);  // "spare" and "click"
    for (const char* name : {"icon", "wood", "held"}) EXPECT_TRUE(Sprite::Find(name)) << name;
    EXPECT_FALSE(Sprite::Find("spare"));
    EXPECT_TRUE(AudioClip::Find("music"));
    EXPECT_FALSE(AudioClip::Find("click"));

    DestroyImmediate(panel);
    EXPECT_EQ(Resources::UnloadUnusedAssets(), 1);
    EXPECT_FALSE(Sprite::Find("icon"));
}

}  // namespace
}  // namespace engine
