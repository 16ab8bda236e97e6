// The winning streak's templates: the activity dialog with its bar of five
// chests, the start notice, the help dialog, and the home entrance's dress.
#include "engine/core/template.h"
#include "src/level_ui/level_effects.h"
#include "src/liveops/victories/victories_screens.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mesh_effects.h"

namespace {

using engine::GameObject;
using namespace HudParts;

const glm::vec4 kStreakRed{0.86f, 0.28f, 0.24f, 1.0f};
const glm::vec4 kTrack{0.55f, 0.42f, 0.32f, 1.0f};
// Sets both the number of cells on the bar and the length of streakChests below; raising it needs
// a further chest registration there.
constexpr int kChests = 5;

// Builds the node tree and fills the dialog's references along the way. Captions, countdown and
// fill amount are only starting values. Positions count from the parent's centre, so moving the
// panel carries everything except the mask with it.
void BuildDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.8f);
    auto* dialog = root.AddComponent<VictoriesActivityDialog>();
    GameObject* panel = Panel(root, {980, 1180}, {0, 40});
    GameObject* ribbon = Node("Title", panel, {820, 150}, {0, 560});
    Picture(ribbon, "ui_ribbon", kStreakRed);
    Label(Node("Text", ribbon, {700, 110}, {0, 10}), "Winning Streak", 64, kWhite, engine::TextAnchor::MiddleCenter,
          kOutline);

    GameObject* time = Node("Time", panel, {360, 70}, {0, 440});
    Picture(time, "ui_pill", kTitle, false, kSliced);
    dialog->timeTex = Label(Node("Text", time, {340, 64}, {0, 0}), "00:00:00", 40, kWhite);

    dialog->_valueTexDesc = Label(Node("Desc", panel, {860, 130}, {0, 330}), "", 42, kBody);

    // The streak bar; the chests stand over it at their conditions.
    GameObject* track = Node("Track", panel, {760, 44}, {0, -10});
    Picture(track, "ui_bar", kTrack, false, kSliced);
    // Same size and centre as the track, so a full bar covers it exactly; it starts at 0.
    GameObject* fill = Node("Fill", track, {760, 44}, {0, 0});
    dialog->barImg = FilledBar(fill, "ui_bar", kGreen, 0.0f);
    // The row hangs on the panel, not on the track, so the two heights must be kept in step: a
    // pin's centre lies at 120 - 70 = 50 and its lower edge at 22, ten units above the track's
    // upper edge at -10 + 22 = 12.
    GameObject* chestRow = Node("Rewards", panel, {720, 200}, {0, 120});
    dialog->rewardParentNodeTran = static_cast<engine::RectTransform*>(&chestRow->transform());
    // All the cells start stacked on the row's centre; the template gives them no place of their
    // own along the bar.
    for (int i = 0; i < kChests; ++i) {
        GameObject* cell = Node("Chest" + std::to_string(i + 1), chestRow, {150, 190}, {0, 0});
        auto* item = cell->AddComponent<VictoriesActivityRewardItem>();
        GameObject* bg = Node("Bg", cell, {140, 140}, {0, 20});
        item->bgImg = Picture(bg, "ui_round", {1.0f, 0.88f, 0.55f, 1.0f});
        // Index 0 is the locked look and index 1 the reached one. Index 0 repeats the sprite drawn
        // just above, so a chest looks locked until its item is refreshed.
        item->bgSpr = {"ui_round", "ui_guide_glow"};
        item->anim = HudEffects::AddChest(Node("Chest", cell, {130, 130}, {0, 20}));
        GameObject* pin = Node("Pin", cell, {90, 56}, {0, -70});
        Picture(pin, "ui_pill", kStreakRed, false, kSliced);
        item->valueTex = Label(Node("Text", pin, {80, 50}, {0, 0}), "0", 36, kWhite);
        auto* tap = cell->AddComponent<MButton>();
        engine::Ref<VictoriesActivityRewardItem> ref(item);
        // The handler tests its Ref at every tap, so a tap does nothing once the item is gone. The
        // other buttons in these templates follow the same pattern.
        tap->onClick.Add([ref](MButton* b) {
            if (ref) ref->ClickReceive(b);
        });
        // Kept in bar order: items[0] is the node Chest1, items[4] is Chest5.
        dialog->items.emplace_back(item);
    }
    GameObject* highest = Node("Highest", panel, {140, 60}, {0, -80});
    Picture(highest, "ui_pill", kOrange, false, kSliced);
    dialog->highestTran = static_cast<engine::RectTransform*>(&highest->transform());
    dialog->highestValueTex = Label(Node("Text", highest, {130, 54}, {0, 0}), "Max:0", 32, kWhite);
    // Stays hidden with its placeholder text until the dialog switches it on.
    highest->SetActive(false);

    engine::Ref<VictoriesActivityDialog> ref(dialog);
    // Button hands its caption out through this pointer. The dialog keeps it because one button
    // serves both for playing and for receiving, as its handler's name tells.
    engine::Text* label = nullptr;
    MButton* main = Button(panel, "BtnPlay", {480, 150}, {0, -270}, kGreen, "Play", &label, kDialogButton);
    dialog->btnTex = label;
    main->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickPlayOrReceive(b);
    });
    // The button's own caption is empty because icon and text are separate children side by side:
    // the icon spans -125 to -55 and the text -50 to 130.
    MButton* share = Button(panel, "BtnShare", {300, 110}, {-250, -470}, kBlue, "", nullptr, kDialogButton);
    auto* shareIcon = Node("Icon", share->gameObject(), {70, 70}, {-90, 0})->AddComponent<UIGrayscaleImage>();
    shareIcon->sprite = "ui_arrow";
    shareIcon->color = kWhite;
    Label(Node("Caption", share->gameObject(), {180, 80}, {40, 0}), "Share", 44, kWhite);
    dialog->_shareButton = share;
    // Stored as a plain engine::Image, so code that needs the grayscale type has to cast it back.
    dialog->_shareIcon = shareIcon;
    share->onClick.Add([ref](MButton* b) {
        if (ref) ref->ShareVictoryInfo(b);
    });
    MButton* help = Button(panel, "BtnHelp", {110, 110}, {250, -470}, kOrange, "?", nullptr, kDialogButton);
    help->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickHelp(b);
    });
    MButton* close = Button(panel, "BtnClose", {100, 100}, {440, 560}, kRed, "X");
    // Kept as the game object, not the button, so the cross can be shown or hidden as a whole.
    dialog->closeBtnObj = close->gameObject();
    close->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickClose(b);
    });
}

// Title and body are fixed texts; only the countdown is handed to the notice, and it is empty
// until the notice writes it.
void BuildNotice(GameObject& root) {
    Stretch(root);
    Mask(root, 0.8f);
    auto* notice = root.AddComponent<VictoriesActivityStartNoticeDialog>();
    GameObject* panel = Panel(root, {900, 720}, {0, 40});
    Label(Node("Title", panel, {800, 100}, {0, 270}), "Winning Streak Soon", 58, kTitle);
    Label(Node("Body", panel, {800, 160}, {0, 110}), "Win levels in a row today for chests!", 42, kBody);
    GameObject* time = Node("Time", panel, {420, 90}, {0, -40});
    Picture(time, "ui_pill", kStreakRed, false, kSliced);
    notice->timeTex = Label(Node("Text", time, {400, 84}, {0, 0}), "", 48, kWhite);
    engine::Ref<VictoriesActivityStartNoticeDialog> ref(notice);
    MButton* ok = Button(panel, "BtnOk", {360, 130}, {0, -230}, kGreen, "OK", nullptr, kDialogButton);
    ok->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickClose(b);
    });
}

// The help class adds no members of its own, so what is wired here, tfRoot, closeBtn and the
// ClickClose handler, belongs to its base DialogShow.
void BuildHelp(GameObject& root) {
    Stretch(root);
    Mask(root, 0.8f);
    auto* help = root.AddComponent<VictoriesActivityHelpDialog>();
    GameObject* panel = Panel(root, {900, 760}, {0, 40});
    // The panel, not the root, so the mask lies outside the node the base works with.
    help->tfRoot = &panel->transform();
    Label(Node("Title", panel, {800, 100}, {0, 290}), "How it works", 58, kTitle);
    Label(Node("Body", panel, {800, 380}, {0, 40}),
          "Every level you win adds one to your streak. Giving up a level resets it. Reach a chest's number to open it.",
          40, kBody);
    help->closeBtn = Button(panel, "BtnOk", {360, 130}, {0, -250}, kGreen, "OK", nullptr, kDialogButton);
    engine::Ref<VictoriesActivityHelpDialog> ref(help);
    help->closeBtn->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickClose(b);
    });
}

// The chests the rewards dialog opens for a streak claim, one per bar place;
// the later the place, the larger the chest.
void BuildStreakChest(GameObject& root, float size) {
    HudEffects::AddChest(Node("Body", &root, {size, size}, {0, 0}));
}

// Each registration runs when its constant is constructed at start-up. The paths end in the place
// number, counted from 1, and the size grows by 20 a place, from 300 to 380.
const engine::TemplateRegistration streakChests[kChests] = {
    {"Prefabs/UI/Chests/VictoriesActivity1", [](GameObject& r) { BuildStreakChest(r, 300); }},
    {"Prefabs/UI/Chests/VictoriesActivity2", [](GameObject& r) { BuildStreakChest(r, 320); }},
    {"Prefabs/UI/Chests/VictoriesActivity3", [](GameObject& r) { BuildStreakChest(r, 340); }},
    {"Prefabs/UI/Chests/VictoriesActivity4", [](GameObject& r) { BuildStreakChest(r, 360); }},
    {"Prefabs/UI/Chests/VictoriesActivity5", [](GameObject& r) { BuildStreakChest(r, 380); }},
};

// These take their paths from the dialog classes, so a changed TemplatePath is followed here; the
// chest paths above are literals and must be changed by hand.
const engine::TemplateRegistration dialogTemplate(VictoriesActivityDialog::TemplatePath, BuildDialog);
const engine::TemplateRegistration noticeTemplate(VictoriesActivityStartNoticeDialog::TemplatePath, BuildNotice);
const engine::TemplateRegistration helpTemplate(VictoriesActivityHelpDialog::TemplatePath, BuildHelp);

}  // namespace

// Only dresses the node and wires the tap. It does not call Init, so the caller has to do that
// before the countdown has anything to show.
VictoriesActivityEntrance* VictoriesActivityEntrance::Build(engine::GameObject* node) {
    Picture(node, "ui_btn_round", kGreen, true);
    auto* entrance = node->AddComponent<VictoriesActivityEntrance>();
    auto* chest = HudEffects::AddChest(Node("Icon", node, {120, 120}, {0, 8}));
    (void)chest;
    GameObject* soon = Node("BeforeStarting", node, {200, 50}, {0, -95});
    Picture(soon, "ui_pill", kTitle, false, kSliced);
    Label(Node("Text", soon, {190, 46}, {0, 0}), "Soon", 30, kWhite);
    entrance->beforeStartingValueObj = soon;
    // Takes the same spot as the "Soon" mark, {0, -95}. The text starts empty, so it does not
    // cover the mark at first.
    GameObject* time = Node("Time", node, {220, 50}, {0, -95});
    entrance->timeTex = Label(time, "", 32, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
    // The button sits on the entrance node itself, so the tap belongs to the whole entrance and
    // not to one of its children.
    auto* button = node->AddComponent<MButton>();
    engine::Ref<VictoriesActivityEntrance> ref(entrance);
    button->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickEntrance(b);
    });
    return entrance;
}
