// The home screen's templates: the scene with its top bar, content area
// and tab bar, and the home tab's page. Laid out at the 1080 x 1920
// reference.
#include "engine/core/template.h"
#include "src/economy/energy_box.h"
#include "src/home/background_controller.h"
#include "src/home/red_dot.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_bottom.h"
#include "src/home/scene_main_content.h"
#include "src/home/scene_main_top.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "src/liveops/gold_block/gold_block_screens.h"
#include "src/liveops/treasure_chain/treasure_chain_screens.h"
#include "src/liveops/chests/level_chest.h"
#include "src/liveops/chests/model_chest.h"
#include "src/liveops/victories/victories_screens.h"
#include "src/social/ranking/ranking_pages.h"
#include "src/ui/hud_parts.h"
#include "src/ui/update_prop.h"

namespace {

using engine::GameObject;
using namespace HudParts;

ButtonStyle Round() {
    ButtonStyle style;
    style.sprite = "ui_btn_round";
    return style;
}

const glm::vec4 kSky{0.55f, 0.78f, 0.93f, 1.0f};
const glm::vec4 kBar{0.16f, 0.22f, 0.36f, 0.92f};
const glm::vec4 kPill{0.16f, 0.22f, 0.36f, 0.85f};
const glm::vec4 kTab{0.27f, 0.40f, 0.62f, 1.0f};

// An icon of the "ui/icons" bundle; its colour alone when the bundle lacks it.
engine::Image* Icon(GameObject* go, const std::string& asset, glm::vec4 fallback) {
    // A sprite that is found is drawn in white, which leaves its own colours as they are. When it
    // is missing, the name is empty and the fallback colour fills the shape, so the entrance can
    // still be seen.
    std::shared_ptr<const engine::Sprite> s = BackgroundController::BundleSprite("ui/icons", asset);
    return Picture(go, s ? s->name : std::string(), s ? kWhite : fallback);
}

// A round entrance button with its icon and a caption under it.
MButton* Entrance(GameObject* parent, const std::string& name, glm::vec2 pos, const std::string& icon,
                  const std::string& caption, glm::vec4 color) {
    MButton* button = Button(parent, name, {170, 170}, pos, color, "", nullptr, Round());
    // The icon sits 6 units above the button's centre. The caption's box is 56 high around -108,
    // so it runs from -80 to -136 and starts at the button's lower edge, which lies at -85.
    Icon(Node("Icon", button->gameObject(), {130, 130}, {0, 6}), icon, color);
    AddLabelOutline(TextNode("Caption", button->gameObject(), {220, 56}, {0, -108}, caption, 38, kWhite)->gameObject(),
                    kOutline);
    return button;
}

void BuildTopBar(GameObject& root, SceneMain& scene, SceneMainTop*& topOut) {
    // With a height of 170 and its centre 85 below the top edge, the bar lies flush with the top
    // of the screen. BuildMainScene keeps the same 170 free above the content, so the two numbers
    // must change together.
    GameObject* bar = Node("TopBar", &root, {1080, 170}, {0, -85}, kTop);
    Picture(bar, "ui_bar", kBar, true, kSliced);
    auto* top = bar->AddComponent<SceneMainTop>();
    UpdateEnergy* energy = UpdateEnergy::Build(bar, {-330, 0});
    top->pEnergy = energy;
    // Takes the first child of the energy counter, so this relies on the order in which
    // UpdateEnergy::Build adds its children. A new child in front would silently become the icon.
    scene.energyIcon = &energy->gameObject()->child(0)->transform();

    GameObject* gold = Node("Gold", bar, {300, 100}, {60, 0});
    Picture(gold, "ui_pill", kPill, true);
    GameObject* coin = Node("Coin", gold, {96, 96}, {-110, 0});
    Picture(coin, "ui_coin", kWhite);
    scene.goldIcon = &coin->transform();
    auto* goldCounter = gold->AddComponent<GoldControl>();
    goldCounter->ttNum = Label(Node("Num", gold, {150, 80}, {10, 0}), "0", 50, kWhite);
    top->pPropGold = goldCounter;
    top->btnStore = Button(gold, "BtnStore", {76, 76}, {115, 0}, kGreen, "+", nullptr, Round());

    GameObject* stars = Node("Stars", bar, {170, 100}, {312, 0});
    Picture(stars, "ui_pill", kPill, true);
    Picture(Node("Star", stars, {80, 80}, {-45, 0}), "ui_star", kGold);
    top->_allStarCount = Label(Node("Num", stars, {90, 80}, {38, 0}), "0", 48, kWhite);

    MButton* settings = Button(bar, "BtnSetting", {110, 110}, {465, 0}, kBlue, "\u2699", nullptr, Round());
    GameObject* dot = Node("RedDot", settings->gameObject(), {36, 36}, {40, 40});
    Picture(dot, "ui_round", kRed);
    top->btnSetting = settings;
    top->_redDot = dot;
    // Handed back because the top bar also needs the tab bar, which is built after it.
    topOut = top;
}

struct TabSpec {
    const char* name;
    const char* caption;
    const char* page;
    int tag;
};

// The order counts twice: it places the tabs from left to right, and BuildTabBar picks its named
// buttons by position in this table. The home tag comes from SceneMainBottom, so the two cannot
// drift apart.
const TabSpec kTabs[] = {
    {"BtnShop", "Shop", "Prefabs/UI/Store/StoreLayer", 1},
    {"BtnRank", "Ranks", RankingRootControl::TemplatePath, 2},
    {"BtnHome", "Home", SceneMainContent::Path, SceneMainBottom::HomeTag},
    {"BtnTeam", "Team", "Prefabs/UI/Team/TeamLayer", 4},
    {"BtnGetEnergy", "Lives", "Prefabs/UI/Team/GetEnergyLayer", 5},
};

SceneMainBottom* BuildTabBar(GameObject& root) {
    // 200 high with its centre 100 above the lower edge, so it ends flush with the screen. The
    // content area leaves the same 200 free.
    GameObject* bar = Node("BottomBar", &root, {1080, 200}, {0, 100}, kBottom);
    Picture(bar, "ui_bar", kBar, true, kSliced);
    GameObject* arrow = Node("Arrow", bar, {70, 44}, {0, 88});
    Picture(arrow, "ui_arrow", kGold);
    auto* tabBar = bar->AddComponent<SceneMainBottom>();
    tabBar->imgArrow = static_cast<engine::RectTransform*>(&arrow->transform());
    // The centres run -432, -216, 0, 216, 432. Tabs 200 wide in steps of 216 leave gaps of 16, and
    // the outer edges at 532 stay 8 inside the 1080 wide bar. Another tab needs a new start and
    // step.
    float x = -432;
    for (const TabSpec& spec : kTabs) {
        MButton* tab = Button(bar, spec.name, {200, 170}, {x, -6}, kTab, spec.caption, nullptr, kDialogButton);
        // The tab carries its page's template path and its tag, so one handler can serve all tabs
        // by reading them from the button.
        tab->sMsg = spec.page;
        tab->nTag = spec.tag;
        GameObject* lock = Node("Lock", tab->gameObject(), {70, 70}, {62, 52});
        Picture(lock, "ui_badge_lock", kWhite);
        tabBar->tabs.emplace_back(tab);
        x += 216;
    }
    // These indexes follow kTabs. Moving a row there without changing them would bind a field to
    // the wrong tab.
    tabBar->btnShop = tabBar->tabs[0];
    tabBar->btnRank = tabBar->tabs[1];
    tabBar->homeBtn = tabBar->tabs[2];
    tabBar->_laborUnionButton = tabBar->tabs[3];
    tabBar->btnGetEnergy = tabBar->tabs[4];
    return tabBar;
}

void BuildMainScene(GameObject& root) {
    Stretch(root);
    GameObject* bg = Node("Background", &root, {0, 0}, {0, 0});
    Stretch(*bg);
    engine::Image* background = Picture(bg, "", kSky, true);
    auto* scene = root.AddComponent<SceneMain>();
    scene->_background = background;
    GameObject* content = Node("Content", &root, {0, 0}, {0, 0});
    auto& crt = Stretch(*content);
    // Keeps the pages clear of both bars: at the reference height of 1920 the content is 1920 -
    // 200 - 170 = 1550 high, and on other screens it stretches while the bars keep their height.
    crt.SetOffsetMin({0, 200});
    crt.SetOffsetMax({0, -170});
    SceneMainTop* top = nullptr;
    BuildTopBar(root, *scene, top);
    SceneMainBottom* tabBar = BuildTabBar(root);
    // The two links can only be made here, once the content area and both bars exist.
    tabBar->tfContent = &crt;
    top->sceneMainBottom = tabBar;
}

// Builds the page and stores each part in the SceneMainContent fields. Parts that depend on the
// player's state, such as the streak, the gold block bar and the continue button, start hidden.
// Both columns step down by 240: 260, 20, -220, and on the left also -460.
void BuildHomeLayer(GameObject& root) {
    Stretch(root);
    auto* page = root.AddComponent<SceneMainContent>();
    GameObject* logo = Node("Logo", &root, {900, 200}, {0, 520});
    page->_logoRoot = &logo->transform();
    Picture(Node("Ribbon", logo, {820, 170}, {0, 0}), "ui_ribbon", kOrange);
    page->ttLevel = Label(Node("TextLevel", logo, {700, 120}, {0, 14}), "", 76, kWhite,
                          engine::TextAnchor::MiddleCenter, kOutline);

    // The left column: offers; the right column: activities.
    page->adsBtnObj = Entrance(&root, "BtnNoAds", {-400, 260}, "NoAds", "No Ads", kRed);
    page->btnPig = Entrance(&root, "BtnPig", {-400, 20}, "PigBank", "Piggy", kOrange);
    // The current gifts' strip, from the left column rightwards.
    GameObject* gifts = Node("GiftButtons", &root, {560, 210}, {-210, -220});
    // The strip is 560 wide around -210, so it runs from -490 to 70. Its left end lines up with
    // the left column, whose buttons start at -485.
    page->_giftButtonsRoot = &gifts->transform();

    page->_battlePassButton = Entrance(&root, "BtnBattlePass", {400, 260}, "BattlePass", "Pass", kBlue);
    // Same size and place as the button's icon, so what is put in this root covers the icon
    // exactly.
    GameObject* passRoot = Node("BattlePassRoot", page->_battlePassButton->gameObject(), {130, 130}, {0, 6});
    page->_battlepassRoot = &passRoot->transform();
    page->_treasureChainOpenButton = Entrance(&root, "BtnTreasureChain", {400, 20}, "TreasureChain", "Treasure", kOrange);
    auto* treasure = page->_treasureChainOpenButton->gameObject()->AddComponent<TreasureChainButton>();
    treasure->cdTimerText = Label(Node("Countdown", page->_treasureChainOpenButton->gameObject(), {220, 50}, {0, -150}),
                                  "", 34, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    GameObject* streak = Node("VictoriesActivityEntrance", &root, {170, 170}, {400, -220});
    VictoriesActivityEntrance::Build(streak);
    // Read after Build, since the node is created without an image and Build has to supply it.
    // Asked for earlier, the field would be null.
    page->_winingStreakIcon = streak->GetComponent<engine::Image>();
    page->victoriesActivityEntrance = streak;
    streak->SetActive(false);
    // The two chests between the columns.
    engine::Instantiate(LevelChestControl::HomeTemplatePath, &root)->transform().SetLocalPosition({-150, 20, 0});
    engine::Instantiate(ModelChestControl::HomeTemplatePath, &root)->transform().SetLocalPosition({150, 20, 0});
    // The league's own entrance, at the place of its button.
    GameObject* starActivity = nullptr;
    // The league's template is used if it is registered. Otherwise a plain round picture takes the
    // same spot, so _starActivity is set in both cases and the page needs no special case.
    if (engine::Template entrance = engine::Template::Find(StarActivityManager::EntrancePath)) {
        starActivity = engine::Instantiate(entrance, &root);
        starActivity->UseTransform<engine::RectTransform>().SetAnchoredPosition({-400, -460});
    } else {
        starActivity = Node("StarActivityButton", &root, {170, 170}, {-400, -460});
        Picture(starActivity, "ui_btn_round", kBlue, true);
    }
    page->_starActivity = starActivity;
    GameObject* goldBlock = Node("GoldBlockBar", &root, {600, 80}, {0, 280});
    page->_goldBlockProgressBar = engine::Instantiate(GoldBlockProgressBar::TemplatePath, goldBlock);
    // The wrapper is hidden and not the bar inside it, so the bar can show only while its parent
    // is active.
    goldBlock->SetActive(false);

    // The play block, moved up on short screens.
    GameObject* block = Node("TopBottom", &root, {1080, 360}, {0, -560});
    page->trfTopBottom = &block->transform();
    page->_startButton = Button(block, "BtnPlay", {560, 190}, {0, 0}, kGreen, "Play", nullptr, kDialogButton);
    engine::Text* cont = nullptr;
    // Has the same size and place as the play button, so only one of the two should be visible at
    // a time. The label comes back through cont and is kept, so that the level in "LV 1" can be
    // replaced later.
    page->_continueButton = Button(block, "BtnContinue", {560, 190}, {0, 0}, kGreen, "LV 1", &cont, kDialogButton);
    page->_continueLevel = cont;
    page->_continueButton->gameObject()->SetActive(false);
}

// These constants are constructed during static initialisation, which puts both builders on record
// under their paths. They stand below the colours and the tab table, so those are initialised
// first within this file.
const engine::TemplateRegistration mainScene(SceneMain::Path, BuildMainScene);
const engine::TemplateRegistration homeLayer(SceneMainContent::Path, BuildHomeLayer);

}  // namespace
