// The chests' elements: the level chest and the model chest on the home
// page, and the level chest in the victory dialog's box row.
#include "engine/core/template.h"
#include "src/level_ui/level_effects.h"
#include "src/liveops/chests/level_chest.h"
#include "src/liveops/chests/model_chest.h"
#include "src/ui/hud_parts.h"

namespace {

using engine::GameObject;
using namespace HudParts;

const glm::vec4 kTrack{0.16f, 0.22f, 0.36f, 0.85f};

struct HomeParts {
    MButton* button;
    engine::SkeletonAnimation* anim;
    engine::Image* fill;
    engine::Text* count;
};

// A round button with the chest, a caption over it, its bar and count under it.
HomeParts HomeChest(GameObject& root, const std::string& caption, glm::vec4 fill, glm::vec4 color) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({200, 250});
    HomeParts parts{};
    ButtonStyle round;
    round.sprite = "ui_btn_round";
    parts.button = Button(&root, "Btn", {170, 170}, {0, 10}, color, "", nullptr, round);
    parts.anim = HudEffects::AddChest(Node("Chest", parts.button->gameObject(), {130, 130}, {0, 6}));
    GameObject* bar = Node("Bar", &root, {190, 44}, {0, -100});
    Picture(bar, "ui_bar", kTrack, false, kSliced);
    parts.fill = FilledBar(Node("Fill", bar, {182, 36}, {0, 0}), "ui_bar", fill, 0.0f);
    parts.count = Label(Node("Num", bar, {182, 40}, {0, 0}), "0/0", 30, kWhite, engine::TextAnchor::MiddleCenter,
                        kOutline);
    Label(Node("Caption", &root, {220, 40}, {0, 105}), caption, 30, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    return parts;
}

void BuildLevelChestHome(GameObject& root) {
    HomeParts parts = HomeChest(root, "Level Chest", kGreen, kOrange);
    auto* chest = root.AddComponent<LevelChestControl>();
    chest->anim = parts.anim;
    chest->imgProgress = parts.fill;
    chest->ttNum = parts.count;
    engine::Ref<LevelChestControl> ref(chest);
    parts.button->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickBtnGet(b);
    });
}

void BuildModelChestHome(GameObject& root) {
    HomeParts parts = HomeChest(root, "Star Chest", kGold, kBlue);
    auto* chest = root.AddComponent<ModelChestControl>();
    chest->anim = parts.anim;
    chest->imgProgress = parts.fill;
    chest->valueTex = parts.count;
    engine::Ref<ModelChestControl> ref(chest);
    parts.button->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickBtnGet(b);
    });
}

// In the victory dialog's box row: the chest at the left, the bar with its
// count to its right.
void BuildLevelChestVictory(GameObject& root) {
    // Over the whole row, whatever height the dialog gives it.
    Stretch(root);
    auto* chest = root.AddComponent<LevelChestControl>();
    chest->isVictory = true;
    chest->_isInGame = true;
    chest->anim = HudEffects::AddChest(Node("Chest", &root, {120, 120}, {-330, 14}));
    // Above the goods-unlock line that shares the row's lower edge.
    Label(Node("Title", &root, {560, 40}, {40, 44}), "Level Chest", 32, kTitle);
    GameObject* bar = Node("Bar", &root, {560, 46}, {40, 4});
    Picture(bar, "ui_bar", kTrack, false, kSliced);
    chest->imgProgress = FilledBar(Node("Fill", bar, {550, 38}, {0, 0}), "ui_bar", kGreen, 0.0f);
    chest->ttNum = Label(Node("Num", bar, {540, 42}, {0, 0}), "0/0", 32, kWhite, engine::TextAnchor::MiddleCenter,
                         kOutline);
}

const engine::TemplateRegistration levelHome(LevelChestControl::HomeTemplatePath, BuildLevelChestHome);
const engine::TemplateRegistration levelVictory(LevelChestControl::VictoryTemplatePath, BuildLevelChestVictory);
const engine::TemplateRegistration modelHome(ModelChestControl::HomeTemplatePath, BuildModelChestHome);

}  // namespace
