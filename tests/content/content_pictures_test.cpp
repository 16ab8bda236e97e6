// The shipped pictures: every sprite name the game can ask for resolves to
// a picture in the package that is drawn, not a flat square. The names come
// from where the game asks for them: bare names in the code (the UI sheet's
// sprites), names the code composes ("Sprites/Icon/prop{id}" for every item
// id, the team picker's "Sprites/TeamIcon/team-icon-{n}"), and the table
// columns that hold sprite names or sprite assets.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/resources/resources.h"
#include "engine/ui/sprite.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_ref.h"
#include "src/assets/load_mgr.h"
#include "src/config/config_manager.h"
#include "src/config/config_tables.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"
#include "tools/makemedia/pictures.h"

namespace {

namespace fs = std::filesystem;
using engine::bundle::AssetType;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A name the code gives an image or an effect by hand: "ui_...", "fx_..." or "icon_..." in lower
// case, digits and underscores, or one of the pictures of the start-up.
bool SpriteName(const std::string& t) {
    if (t == "logo" || t == "game_loading_door") return true;
    const size_t head = t.rfind("ui_", 0) == 0 || t.rfind("fx_", 0) == 0 ? 3 : t.rfind("icon_", 0) == 0 ? 5 : 0;
    if (!head || t.size() == head) return false;
    return std::all_of(t.begin() + static_cast<long>(head), t.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The quoted texts of the game's sources that name sprites.
std::set<std::string> SpriteNamesInSources() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(SHELF_SOURCE_DIR) / "src")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = ReadFile(e.path());
        for (size_t open = text.find('"'); open != std::string::npos;) {
            const size_t close = text.find('"', open + 1);
            if (close == std::string::npos) break;
            const std::string quoted = text.substr(open + 1, close - open - 1);
            if (SpriteName(quoted)) out.insert(quoted);
            open = text.find('"', close + 1);
        }
    }
    return out;
}

// The numbers of "Name = N," lines.
std::vector<int> EnumValues(const std::string& text) {
    std::vector<int> out;
    for (size_t at = text.find(" = "); at != std::string::npos; at = text.find(" = ", at + 1)) {
        size_t end = at + 3;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > at + 3 && end < text.size() && text[end] == ',') out.push_back(std::stoi(text.substr(at + 3, end - at - 3)));
    }
    return out;
}

struct Look {
    size_t colours = 0;
    bool alphaEdge = false;  // some pixels see-through and some in between
};

// The part (x, y, w, h from the top-left) of the PNG.
Look LookAt(const std::string& png, int x, int y, int w, int h) {
    Look look;
    int pw = 0, ph = 0, n = 0;
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), static_cast<int>(png.size()), &pw,
                                        &ph, &n, 4);
    if (!px) return look;
    if (w <= 0 || h <= 0) {
        w = pw;
        h = ph;
    }
    std::set<uint32_t> colours;
    bool clear = false, partial = false;
    for (int r = y; r < y + h && r < ph; ++r)
        for (int c = x; c < x + w && c < pw; ++c) {
            const stbi_uc* p = px + (static_cast<size_t>(r) * pw + c) * 4;
            colours.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            clear |= p[3] < 16;
            partial |= p[3] >= 16 && p[3] < 240;
        }
    stbi_image_free(px);
    look.colours = colours.size();
    look.alphaEdge = clear && partial;
    return look;
}

class ContentPictures : public ::testing::Test {
protected:
    void SetUp() override {
        abm = Orvel::AssetBundles::AssetBundleManager::Instance();
        abm->Init("publish/vc", "", SHELF_PACKAGE_DIR);
        ASSERT_TRUE(shelftest::LoadConfigFromBundles(world));
        engine::Resources::SetRoot((fs::path(SHELF_PACKAGE_DIR) / "resources").string());
    }

    // What a name resolves to, as the game resolves it, judged; a name that
    // finds nothing is reported.
    void Judge(const std::string& what, const std::string& png, int x, int y, int w, int h, bool fullScreen = false) {
        ++judged;
        if (png.empty()) {
            ADD_FAILURE() << what << ": no picture";
            return;
        }
        const Look look = LookAt(png, x, y, w, h);
        EXPECT_GT(look.colours, 16u) << what;
        // A full-screen background covers the screen to its edges.
        if (!fullScreen) {
            EXPECT_TRUE(look.alphaEdge) << what << ": no see-through edge";
        }
    }
    void JudgeSprite(const std::string& name) {
        std::shared_ptr<const engine::Sprite> s = engine::Sprite::Find(name);
        if (!s || !s->png) return Judge(name, "", 0, 0, 0, 0);
        // The dialogs' veil covers the screen to its edges.
        Judge(name, *s->png, s->x, s->y, s->width, s->height, name == "ui_mask");
    }
    void JudgeResource(const std::string& path) {
        std::optional<engine::bundle::Asset> a = engine::Resources::Load(path, AssetType::Sprite);
        Judge(path, a ? a->data : "", 0, 0, 0, 0);
    }
    void JudgeBundleSprite(const std::string& bundle, const std::string& name, bool fullScreen = false) {
        std::optional<engine::bundle::Asset> a = abm->LoadAsset(bundle, name, AssetType::Sprite);
        Judge(bundle + "/" + name, a ? a->data : "", 0, 0, 0, 0, fullScreen);
    }

    shelftest::World world;
    Orvel::AssetBundles::AssetBundleManager* abm = nullptr;
    int judged = 0;
};

TEST_F(ContentPictures, EveryNamedSpriteIsADrawnPicture) {
    const std::vector<std::string>& sheet = LoadMgr::LoadUiSheet();
    ASSERT_FALSE(sheet.empty());

    // Bare names in the code: the images its templates and views build.
    const std::set<std::string> bare = SpriteNamesInSources();
    EXPECT_GT(bare.size(), 40u) << "the scan found the code's sprite names";
    for (const std::string& name : bare) JudgeSprite(name);

    // Item icons for every item id, and the team picker's 68 badges.
    const std::vector<int> ids = EnumValues(ReadFile(fs::path(SHELF_SOURCE_DIR) / "src/core/prop_id.h"));
    EXPECT_GE(ids.size(), 10u);
    for (int id : ids) JudgeResource("Sprites/Icon/prop" + std::to_string(id));
    for (int n = 1; n <= 68; ++n) JudgeResource("Sprites/TeamIcon/team-icon-" + std::to_string(n));

    // Table columns that hold sprites.
    ConfigManager& config = ConfigManager::Instance();
    for (const auto& [key, r] : config.GetConfig<ResourceConfig>()->Rows())
        if (r->NormalName.rfind("Sprites/", 0) == 0) JudgeResource(r->NormalName);
    for (const auto& [id, r] : config.GetConfig<StarActivityRankConfig>()->Rows()) {
        JudgeSprite(r->BigRankIcon);
        JudgeSprite(r->SmallRankIcon);
    }
    for (const auto& [id, d] : config.GetConfig<DirectPurchaseConfig>()->Rows())
        if (d->IconRes) JudgeBundleSprite(d->IconRes->AssetBundlePath(), d->IconRes->AssetName());
    for (const auto& [id, p] : config.GetConfig<PosterDataConfig>()->Rows())
        if (p->PosterAsset) JudgeBundleSprite(p->PosterAsset->AssetBundlePath(), p->PosterAsset->AssetName());
    for (const auto& [id, b] : config.GetConfig<BackGroundResourceConfig>()->Rows())
        JudgeBundleSprite(b->Path, b->Path.substr(b->Path.rfind('/') + 1), true);
    EXPECT_GT(judged, 150);
}

TEST_F(ContentPictures, FramesAreSlicedAtTheirCorners) {
    LoadMgr::LoadUiSheet();
    for (const char* name : {"ui_panel", "ui_panel_rim", "ui_btn", "ui_btn_green", "ui_bar", "ui_cell", "ui_banner"}) {
        std::shared_ptr<const engine::Sprite> s = engine::Sprite::Find(name);
        ASSERT_TRUE(s) << name;
        EXPECT_TRUE(s->hasBorder()) << name;
        EXPECT_LE(s->border.x + s->border.z, s->width) << name;
        EXPECT_EQ(s->sheetWidth, engine::Sprite::Find("ui_star")->sheetWidth) << name << " lies in the UI sheet";
    }
}

// The picture maker on small sources: parameters and moved numbers are
// filled in, the drawing has soft edges, and a broken source is refused
// with a reason rather than drawn wrong.
TEST(PictureMaker, FillsParametersAndRefusesBrokenSources) {
    shelftest::World world;
    const fs::path dir = fs::path(world.dataDir()) / "pictures";
    fs::create_directories(dir);
    std::ofstream(dir / "dot.svg") << R"(<circle cx="8" cy="8" r="6" fill="#ff0000"/>)";
    std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {{w}} {{w}}">)"
                      R"svg(<g transform="translate({{w-16}} {{w-18}})">{{dot}}</g></svg>)svg";
    std::string error;
    ASSERT_TRUE(pictures::Substitute(svg, {{"dot", "@dot.svg"}, {"w", "16"}}, dir, error)) << error;
    EXPECT_NE(svg.find(R"(viewBox="0 0 16 16")"), std::string::npos) << svg;
    EXPECT_NE(svg.find(R"(translate(0 -2))"), std::string::npos) << svg;
    EXPECT_NE(svg.find(R"(<circle cx="8")"), std::string::npos) << svg;
    pictures::Rgba image;
    ASSERT_TRUE(pictures::Render(svg, 16, 16, image, error)) << error;
    EXPECT_EQ(image.px[(6 * 16 + 8) * 4 + 0], 255);
    EXPECT_EQ(image.px[(6 * 16 + 8) * 4 + 3], 255);
    EXPECT_EQ(image.px[(15 * 16 + 15) * 4 + 3], 0) << "outside the dot";
    const std::string png = pictures::EncodePng(image, R"({"border": [4, 4, 4, 4]})");
    EXPECT_TRUE(LookAt(png, 0, 0, 0, 0).alphaEdge);

    const struct {
        std::string svg;
        std::map<std::string, std::string> params;
        const char* why;
    } broken[] = {
        {"<svg>{{colour}}</svg>", {}, "no value for {{colour}}"},
        {"<svg>{{w-x}}</svg>", {{"w", "16"}}, "no value for {{w-x}}"},
        {"<svg>{{dot}}</svg>", {{"dot", "@missing.svg"}}, "cannot read"},
        {"<svg>{{dot</svg>", {}, "unclosed"},
    };
    for (const auto& b : broken) {
        std::string text = b.svg;
        error.clear();
        EXPECT_FALSE(pictures::Substitute(text, b.params, dir, error)) << b.svg;
        EXPECT_NE(error.find(b.why), std::string::npos) << error;
    }
    EXPECT_FALSE(pictures::Render("<not svg", 8, 8, image, error));

    // A family needs as many different parameter sets as pictures.
    std::ofstream(dir / "pictures.json") << R"({"families": [{"out": "f/{n}", "svg": "dot.svg", "size": [8, 8],
        "count": 3, "params": {"fill": ["#ff0000", "#00ff00"]}}]})";
    int count = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pictures::MakeAll(dir, fs::path(world.dataDir()) / "out", count));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("only 2 different parameter sets"), std::string::npos);
}

}  // namespace
