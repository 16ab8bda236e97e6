#include <gtest/gtest.h>

#include <cstring>

#include "engine/bundle/bundle.h"
#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "tests/engine/bundle/bundle_fixture.h"
#include "tests/support/world.h"

namespace engine::bundle {
namespace {

using bundletest::BundleFile;
using bundletest::Files;
using bundletest::PackFiles;
using bundletest::ReadText;
namespace fs = std::filesystem;

constexpr const char* kPassword = "Sixteen-Letters1";

TemplateRegistration shopDialog("Prefabs/UI/TestShopDialog", [](GameObject& root) {
    GameObject::Create("Title", &root);
});

const Files& Content() {
    static const Files files = {
        {"pack/Item.csv", "id,name\n1,cup\n"},
        {"pack/notes.txt", "shelf"},
        {"pack/blob.bin", std::string("\0\x01\xff", 3)},
        {"pack/icons.sprite.json",
         R"({"width": 64, "height": 32, "sprites": [{"name": "coin", "width": 16, "height": 16},
                                                      {"name": "gem", "width": 8, "height": 8}]})"},
        {"pack/star.sprite.json", R"({"width": 4, "height": 4})"},
        {"pack/click.clip.json", R"({"length": 0.25})"},
        {"pack/Bottle.tree.json", R"({"layer": 1, "children": [{"name": "Cap"}]})"},
        {"pack/Shop.template.json", R"({"template": "Prefabs/UI/TestShopDialog"})"},
        {"pack/Lost.template.json", R"({"template": "Prefabs/UI/NotThere"})"},
        {"secret/a.txt", "hidden text"},
        {"secret/bundle.json", R"({"encrypted": true})"},
    };
    return files;
}

struct Packed {
    shelftest::World world;
    fs::path dir;
    Packed() : dir(world.dataDir()) {
        PackResult r = PackFiles(dir, Content(), kPassword);
        EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
        world.ClearLogs();
    }
    std::unique_ptr<Bundle> Open(const std::string& name, std::string_view password = {}) {
        return Bundle::Open(BundleFile(dir, name).string(), password);
    }
};

std::vector<std::string> Names(const std::vector<Asset>& assets) {
    std::vector<std::string> out;
    for (const Asset& a : assets) out.push_back(a.name);
    return out;
}

TEST(BundleAssets, ByNameAndTypeAllOfATypeAndSubAssets) {
    Packed p;
    std::unique_ptr<Bundle> b = p.Open("pack");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "pack");

    EXPECT_EQ(b->LoadAsset("Item", AssetType::Text)->data, "id,name\n1,cup\n");
    EXPECT_EQ(b->LoadAsset("blob", AssetType::Bytes)->data, std::string("\0\x01\xff", 3));
    EXPECT_FALSE(b->LoadAsset("Item", AssetType::Bytes));  // the type must match
    EXPECT_FALSE(b->LoadAsset("Missing", AssetType::Text));
    std::optional<Asset> clip = b->LoadAsset("click", AssetType::AudioClip);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->length, 0.25);
    std::optional<Asset> gem = b->LoadAsset("gem", AssetType::Sprite);  // a sheet's sprite by its own name
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem->width, 8);
    EXPECT_TRUE(gem->alive());

    EXPECT_EQ(Names(b->LoadAllAssets(AssetType::Text)), (std::vector<std::string>{"Item", "notes"}));
    EXPECT_EQ(Names(b->LoadAllAssets(AssetType::Sprite)), (std::vector<std::string>{"icons", "coin", "gem", "star"}));
    std::vector<Asset> sheet = b->LoadAssetWithSubAssets("icons", AssetType::Sprite);
    ASSERT_EQ(Names(sheet), (std::vector<std::string>{"icons", "coin", "gem"}));
    EXPECT_EQ(sheet[0].width, 64);
    EXPECT_EQ(sheet[0].height, 32);
    EXPECT_EQ(sheet[1].width, 16);
    EXPECT_TRUE(b->LoadAssetWithSubAssets("icons", AssetType::Text).empty());
    EXPECT_TRUE(b->LoadAssetWithSubAssets("coin", AssetType::Sprite).empty());  // not a main asset
    EXPECT_TRUE(p.world.logs().empty());

    // Memory gives the same bundle.
    std::unique_ptr<Bundle> m = Bundle::OpenFromMemory(ReadText(BundleFile(p.dir, "pack")));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->LoadAsset("notes", AssetType::Text)->data, "shelf");
}

TEST(BundleAssets, TemplatesFromNodeTreesAndRegisteredPaths) {
    Packed p;
    std::unique_ptr<Bundle> b = p.Open("pack");
    ASSERT_TRUE(b);
    std::optional<Asset> bottle = b->LoadAsset("Bottle", AssetType::Template);
    ASSERT_TRUE(bottle);
    EXPECT_EQ(bottle->tmpl, b->LoadAsset("Bottle", AssetType::Template)->tmpl);  // shared, read once
    GameObject* copy = Instantiate(bottle->tmpl);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Bottle");
    EXPECT_EQ(copy->layer(), 1);
    EXPECT_TRUE(copy->Find("Cap"));

    std::optional<Asset> shop = b->LoadAsset("Shop", AssetType::Template);
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->tmpl, Template::Find("Prefabs/UI/TestShopDialog"));
    GameObject* dialog = Instantiate(shop->tmpl);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->name(), "TestShopDialog");
    EXPECT_TRUE(dialog->Find("Title"));

    EXPECT_FALSE(b->LoadAsset("Lost", AssetType::Template));
    EXPECT_TRUE(p.world.Logged("names the template \"Prefabs/UI/NotThere\", which is not registered"));
    EXPECT_EQ(Names(b->LoadAllAssets(AssetType::Template)), (std::vector<std::string>{"Bottle", "Shop"}));
}

TEST(BundleAssets, UnloadWithOrWithoutTheLoadedAssets) {
    Packed p;
    for (bool withAssets : {false, true}) {
        SCOPED_TRACE(withAssets ? "with assets" : "without assets");
        std::unique_ptr<Bundle> b = p.Open("pack");
        ASSERT_TRUE(b);
        Asset bottle = *b->LoadAsset("Bottle", AssetType::Template);
        Asset text = *b->LoadAsset("notes", AssetType::Text);
        Asset shop = *b->LoadAsset("Shop", AssetType::Template);
        Ref<GameObject> copy = Instantiate(bottle.tmpl);
        Ref<GameObject> gone = Instantiate(bottle.tmpl);
        DestroyImmediate(gone.get());
        Ref<GameObject> dialog = Instantiate(shop.tmpl);

        b->Unload(withAssets);
        EXPECT_TRUE(b->unloaded());
        EXPECT_FALSE(b->LoadAsset("notes", AssetType::Text));
        EXPECT_TRUE(p.world.Logged("asked of an unloaded bundle"));
        EXPECT_EQ(text.data, "shelf");  // a copy either way
        EXPECT_EQ(text.alive(), !withAssets);
        p.world.Step();
        EXPECT_EQ(static_cast<bool>(copy), !withAssets);
        EXPECT_TRUE(dialog);  // code-built: not the bundle's to destroy
        if (withAssets) {
            EXPECT_THROW(Instantiate(bottle.tmpl), Failure);
        } else {
            GameObject* again = Instantiate(bottle.tmpl);
            ASSERT_TRUE(again);
            EXPECT_TRUE(again->Find("Cap"));
        }
        ResetEngine();
        p.world.ClearLogs();
    }
}

TEST(BundleEncryption, OpensOnlyWithTheRightPassword) {
    Packed p;
    std::unique_ptr<Bundle> b = p.Open("secret", kPassword);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->LoadAsset("a", AssetType::Text)->data, "hidden text");
    EXPECT_NE(ReadText(BundleFile(p.dir, "secret")).find("PK"), 0u);

    struct Case {
        const char* bundle;
        const char* password;
        const char* log;
    };
    for (const Case& c : std::vector<Case>{{"secret", "Sixteen-Letters2", "cannot be decrypted"},
                                           {"secret", "", "is not a bundle archive"},
                                           {"pack", kPassword, "cannot be decrypted"}}) {
        SCOPED_TRACE(std::string(c.bundle) + " / " + c.password);
        p.world.ClearLogs();
        EXPECT_FALSE(p.Open(c.bundle, c.password));
        EXPECT_TRUE(p.world.Logged(c.log));
        for (const LogMessage& m : p.world.logs()) EXPECT_EQ(m.text.find(kPassword), std::string::npos);
    }
}

TEST(BundleDamage, TruncatedOrCorruptBundlesNeverGiveWrongAssets) {
    Packed p;
    const std::string good = ReadText(BundleFile(p.dir, "pack"));
    std::unique_ptr<Bundle> original = Bundle::OpenFromMemory(good);
    ASSERT_TRUE(original);
    std::vector<Asset> texts = original->LoadAllAssets(AssetType::Text);

    for (size_t n = 0; n < good.size(); n += 7) {
        p.world.ClearLogs();
        EXPECT_FALSE(Bundle::OpenFromMemory(good.substr(0, n))) << n;
        EXPECT_TRUE(p.world.Logged("Bundle in memory")) << n;
    }
    EXPECT_FALSE(Bundle::Open((p.dir / "missing.bytes").string()));
    EXPECT_TRUE(p.world.Logged("missing.bytes cannot be read"));

    // Every byte flipped in turn: no bundle, or every asset as it was, or
    // no asset and a log line.
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        p.world.ClearLogs();
        std::unique_ptr<Bundle> b = Bundle::OpenFromMemory(bad);
        if (!b) {
            EXPECT_FALSE(p.world.logs().empty()) << i;
            continue;
        }
        for (const Asset& t : texts) {
            std::optional<Asset> got = b->LoadAsset(t.name, AssetType::Text);
            if (got) EXPECT_EQ(got->data, t.data) << i;
            else EXPECT_TRUE(p.world.Logged("is damaged") || p.world.Logged("cannot be read")) << i;
        }
    }
}

// Sets the stated uncompressed size of entry in both its local and its
// central header, so the archive stays consistent and only the size is off.
void StateSize(std::string& zip, const std::string& entry, uint32_t size) {
    auto put = [&](size_t at) {
        for (int k = 0; k < 4; ++k) zip[at + size_t(k)] = static_cast<char>((size >> (8 * k)) & 0xFF);
    };
    const std::string local("PK\x03\x04", 4);
    const std::string central("PK\x01\x02", 4);
    for (size_t at = zip.find(local); at != std::string::npos; at = zip.find(local, at + 1))
        if (zip.compare(at + 30, entry.size(), entry) == 0) put(at + 22);
    for (size_t at = zip.find(central); at != std::string::npos; at = zip.find(central, at + 1))
        if (zip.compare(at + 46, entry.size(), entry) == 0) put(at + 24);
}

TEST(BundleDamage, StatedSizesOverTheCapsAreRefused) {
    Packed p;
    const std::string good = ReadText(BundleFile(p.dir, "pack"));
    struct Case {
        const char* what;
        std::vector<std::string> entries;
        uint32_t size;
        const char* log;
    };
    const uint32_t overEntry = uint32_t(kMaxEntrySize) + 1;
    const uint32_t sixty = 60u << 20;  // five of them pass the entry cap, not the total one
    const std::vector<Case> cases = {
        {"one entry", {"assets/notes.txt"}, overEntry, "entry assets/notes.txt states 67108865 bytes, over the cap"},
        {"the manifest", {"manifest.json"}, overEntry, "entry manifest.json states"},
        {"in total",
         {"assets/notes.txt", "assets/Item.csv", "assets/blob.bin", "assets/Bottle.tree.json", "assets/Shop.template.json"},
         sixty,
         "its entries state more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        for (const std::string& e : c.entries) StateSize(bad, e, c.size);
        p.world.ClearLogs();
        EXPECT_FALSE(Bundle::OpenFromMemory(bad));
        EXPECT_TRUE(p.world.Logged(c.log));
    }
}

class Opener : public Component {
public:
    std::unique_ptr<Bundle> bundle;
    bool done = false;
    Routine Open(OpenOperation op) {
        co_await op;
        bundle = op.TakeBundle();
        done = true;
    }
};

TEST(BundleAsync, ARoutineAwaitsTheOpenWhichEndsOnTheNextFrame) {
    Packed p;
    auto* opener = GameObject::Create("Opener")->AddComponent<Opener>();
    opener->StartRoutine(opener->Open(Bundle::OpenAsync(BundleFile(p.dir, "secret").string(), kPassword)));
    EXPECT_FALSE(opener->done);
    p.world.Step();
    ASSERT_TRUE(opener->done);
    ASSERT_TRUE(opener->bundle);
    EXPECT_EQ(opener->bundle->LoadAsset("a", AssetType::Text)->data, "hidden text");

    // A failed open ends too, without a bundle.
    opener->done = false;
    opener->StartRoutine(opener->Open(Bundle::OpenFromMemoryAsync("not a zip")));
    p.world.Step();
    EXPECT_TRUE(opener->done);
    EXPECT_FALSE(opener->bundle);
    EXPECT_TRUE(p.world.Logged("Bundle in memory is not a bundle archive"));

    // Completed at once when a synchronous load needs it.
    OpenOperation op = Bundle::OpenAsync(BundleFile(p.dir, "pack").string());
    EXPECT_FALSE(op.isDone());
    op.CompleteNow();
    EXPECT_TRUE(op.isDone());
    std::unique_ptr<Bundle> b = op.TakeBundle();
    ASSERT_TRUE(b);
    EXPECT_FALSE(op.TakeBundle());
    p.world.Step();  // its frame step is gone: no second open
    EXPECT_EQ(b->LoadAsset("notes", AssetType::Text)->data, "shelf");
}

TEST(BundleManifest, WriteThenReadGivesTheSameAndBadOnesAreRefused) {
    auto info = [](const char* name, AssetType type) {
        AssetInfo a;
        a.name = name;
        a.type = type;
        return a;
    };
    Manifest m;
    m.bundle = "ui/icons";
    AssetInfo sheet = info("icons", AssetType::Sprite);
    sheet.width = 64;
    sheet.height = 32;
    AssetInfo coin = info("coin", AssetType::Sprite);
    coin.width = coin.height = 16;
    sheet.subAssets.push_back(coin);
    AssetInfo cup = info("Cup", AssetType::Template);
    cup.entry = "assets/Cup.tree.json";
    cup.nodeTree = true;
    AssetInfo click = info("click", AssetType::AudioClip);
    click.length = 0.25;
    m.assets = {sheet, cup, click};
    const std::string text = WriteManifest(m);
    EXPECT_EQ(text,
              R"({"bundle":"ui/icons","assets":[{"name":"icons","type":"sprite","width":64,"height":32,)"
              R"("subAssets":[{"name":"coin","type":"sprite","width":16,"height":16}]},)"
              R"({"name":"Cup","type":"template","source":"tree","entry":"assets/Cup.tree.json"},)"
              R"({"name":"click","type":"audio","length":0.25}]})");
    Manifest back;
    std::string error;
    ASSERT_TRUE(ReadManifest(text, back, error)) << error;
    EXPECT_EQ(WriteManifest(back), text);

    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {"[]", "not a JSON object"},
             {R"({"bundle":"b"})", "needs a \"bundle\" name and an \"assets\" array"},
             {R"({"bundle":"b","assets":[],"x":1})", "unknown key \"x\""},
             {R"({"bundle":"b","assets":[{"name":"a","type":"movie"}]})", "unknown or missing \"type\""},
             {R"({"bundle":"b","assets":[{"name":"a","type":"text","entry":"../../etc/passwd"}]})", "plain relative path"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"text","entry":"/abs"}]})", "plain relative path"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"text","entry":"x","width":3}]})", "does not belong"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"template","entry":"x"}]})", "\"source\" must be"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"sprite","width":-1,"height":1}]})", "a sprite needs"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"audio","length":"long"}]})", "an audio clip needs"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"sprite","width":1,"height":1,"subAssets":[
                 {"name":"c","type":"sprite","width":1,"height":1,"subAssets":[]}]}]})", "does not belong"},
             {R"({"bundle":"b","assets":[{"name":"a","type":"text","entry":"x"},{"name":"a","type":"text","entry":"y"}]})",
              "two text assets are named \"a\""},
         }) {
        SCOPED_TRACE(c.text);
        Manifest out;
        error.clear();
        EXPECT_FALSE(ReadManifest(c.text, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace engine::bundle
