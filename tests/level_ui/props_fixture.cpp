/*
 * Sets up a playable level for tests of the prop screens. The constructor packs a small bundle set
 * under the test world's data folder, readies the asset manager, database and config tables, then
 * creates the UI layers and a stretched HUD object. Start comes next: it fills the board and hands
 * its game to the shared GameManager, and the destructor detaches that game again.
 */
#include "tests/level_ui/props_fixture.h"

#include <filesystem>

#include "engine/bundle/pack.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "tests/support/files.h"
#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "tests/support/config_fixture.h"

namespace lutest {

std::map<std::string, std::string> PropConsts() {
    return {{"config/const/LevelDataConst", "BackPropReturnProductCount,1,\nHintUnlockLevel,3,\nBackUnlockLevel,4,\n"},
            {"config/const/GiftConst", "LvBuyProp,5,\n"}};
}

PropsFixture::PropsFixture(std::map<std::string, std::string> tables, bool guideBundles, int width, int height)
    : screens(board.world, width, height) {
    // The guide hands and the move-shelf tip, as the content packs them.
    const std::filesystem::path dir = board.world.dataDir();
    if (guideBundles) {
        shelftest::WriteText(dir / "content/res/prefabs/propguidhand/PropGuidHand.template.json",
                             R"({"template": "Prefabs/Guide/PropGuidHand"})");
        shelftest::WriteText(dir / "content/res/prefabs/moveshelfguidetip/MoveShelfGuideTip.template.json",
                             R"({"template": "Prefabs/Guide/MoveShelfGuideTip"})");
    }
    // Written whatever guideBundles says, so the folder to pack holds a file even without the
    // guide prefabs.
    shelftest::WriteText(dir / "content/config/Empty.txt", "-");
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    EXPECT_TRUE(engine::bundle::Pack(o).ok);
    Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", "", (dir / "package").string());
    EXPECT_TRUE(DB::Init());
    EXPECT_TRUE(shelftest::LoadConfigTexts(board.world, tables));
    // A global that a test may overwrite, so each fixture sets it again; the cool-down test counts
    // on 5 seconds.
    cf_const::nFreezeTime = 5;
    for (int layer : {0, 1, 4, 6}) screens.layers()->CreateLayer(layer);
    engine::GameObject* layerRoot = screens.layers()->GetLayer(1).Root.get();
    hud = engine::GameObject::Create("Hud", layerRoot);
    auto& rt = hud->UseTransform<engine::RectTransform>();
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    screens.layers()->SetLayerVisible(1, true);
}

PropsFixture::~PropsFixture() {
    // This body runs before the members are destroyed, so the manager drops the game while the
    // board still exists.
    if (GameManager* g = GameManager::Existing()) g->SetLevelGame(nullptr);
}

void PropsFixture::Start(const std::vector<StageSetup>& stages, float timer, int level) {
    board.Start(stages, timer);
    board.Fill();
    board.game->SetCurrentLevel(level);
    DB::User->MaxPassedLevel(level - 1);
    gm().SetLevelGame(board.game);
    gm().SetLevelPlaying(true);
    GameManager::ResetPropUseCounter();
    gm().ResetPropCD();
    gm().UpdatePropsCouldBeUse();
    gm().CheckPropUnlock();
    board.Trace();
}

}  // namespace lutest
