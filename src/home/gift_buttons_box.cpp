/*
 * Shows the gifts now on offer as buttons on the home strip, counts their time down and opens a
 * gift's pop-up on a tap. The box puts itself into ins() in Awake; RefreshButton then asks
 * GiftManager for the three gifts, hides the buttons that have none and calls init on the others.
 * From there each button runs its own countdown in Update and hides itself when the time is over.
 * The template at the end builds the nodes and fills the references that both components use.
 */
#include "src/home/gift_buttons_box.h"

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/gift_manager.h"
#include "src/economy/gift_pop.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"

namespace {

// init subtracts this from the stored shown timestamps, so those have to count seconds on the same
// local clock.
int64_t LocalNow() { return Orvel::Time::TimeUtils::TotalSeconds(Orvel::Time::TimeUtils::LocalNow()); }

// No time limit (0 or less): the button stays and shows no countdown.
bool Limited(const std::shared_ptr<const ::Gift>& gift) { return gift && gift->ContinueTime > 0; }

}  // namespace

// ---- one button -----------------------------------------------------------------------

void GiftButton::Awake() {
    engine::Ref<GiftButton> self(this);
    if (openBtn) openBtn->onClick.Add([self](MButton* b) { if (self) self->openClick(b); });
}

void GiftButton::init(std::shared_ptr<const ::Gift> gift) {
    _gift = std::move(gift);
    _storeInfo = _gift ? StoreRef::Find(_gift->StoreId) : nullptr;
    int64_t stamp = 0;
    if (DB::GiftStalls) {
        // Each kind of gift has its own shown timestamp; a type that is neither high grade nor
        // level takes the low grade one.
        stamp = giftButtonType == GiftButtonType::HighGradeGift ? DB::GiftStalls->HighGiftShownTimestamp()
                : giftButtonType == GiftButtonType::LevelGift   ? DB::GiftStalls->LevelGiftShownTimestamp()
                                                                : DB::GiftStalls->LowGiftShownTimestamp();
    }
    // ContinueTime is in hours and is widened before the multiplication. A stamp of 1000, 2 hours
    // and a clock at 4600 leave 1000 + 7200 - 4600 = 3600 seconds.
    _timeLeftSeconds = _gift ? stamp + static_cast<int64_t>(_gift->ContinueTime) * 3600 - LocalNow() : 0;
    _times = 0;
    if (timerTxt) {
        timerTxt->gameObject()->SetActive(Limited(_gift));
        if (Limited(_gift)) timerTxt->text = GiftPop::CountdownText(static_cast<double>(_timeLeftSeconds));
    }
}

void GiftButton::Update() {
    if (!Limited(_gift)) return;
    // Tested before this frame's time is added, so an offer that had already run out at init, with
    // a negative rest against _times of 0, hides on the first Update. The button stays hidden
    // until RefreshButton activates it again.
    if (static_cast<double>(_timeLeftSeconds) < _times) {
        gameObject()->SetActive(false);
        return;
    }
    // Adds up frame time instead of reading the clock, so a changed device clock has no effect on
    // the countdown until the next init.
    _times += static_cast<float>(engine::Time::deltaTime());
    if (timerTxt) timerTxt->text = GiftPop::CountdownText(static_cast<double>(_timeLeftSeconds) - _times);
}

void GiftButton::openClick(MButton* /*button*/) {
    if (!_gift || !_storeInfo) return;
    LogEvent::I().Track("Home_Icon_Click").Add("Type", _gift->Name).CommonAttr(true).NowMoneyAndPropCount().Send(false);
    GiftPop::pop(false, _gift, *_storeInfo, true);
}

// ---- the strip ------------------------------------------------------------------------

engine::Ref<GiftButtonsBox>& GiftButtonsBox::ins() {
    static engine::Ref<GiftButtonsBox> live;
    return live;
}

GiftButtonsBox* GiftButtonsBox::Create(engine::Transform* tfRoot) {
    // A live box is returned as it is, even for another tfRoot; it is not moved there.
    if (GiftButtonsBox* live = ins().get()) return live;
    if (!tfRoot) return nullptr;
    engine::GameObject* go = engine::Instantiate(TemplatePath, tfRoot->gameObject());
    return go ? go->GetComponent<GiftButtonsBox>() : nullptr;
}

void GiftButtonsBox::BuyCallBack(const StoreInfo& storeInfo) {
    // Purchases whose store entry carries no gift leave the strip alone, as does one made while no
    // box is live.
    if (storeInfo.Gift && ins()) ins()->RefreshButton();
}

void GiftButtonsBox::Awake() {
    if (cellGift) cellGift->SetActive(false);
    ins() = engine::Ref<GiftButtonsBox>(this);
    DispatcherMgr::On("Update_Account", this, &GiftButtonsBox::RefreshButton);
}

void GiftButtonsBox::OnEnable() {
    // Goes through ins(), so it refreshes the box that ran Awake last, and does nothing before
    // there is one.
    if (GiftButtonsBox* live = ins().get()) live->RefreshButton();
}

void GiftButtonsBox::OnDestroy() {
    // Cleared only if it still points here, so destroying an old box does not drop a newer one
    // that has taken its place.
    if (ins().get() == this) ins() = engine::Ref<GiftButtonsBox>();
    DispatcherMgr::Off("Update_Account", this, &GiftButtonsBox::RefreshButton);
}

void GiftButtonsBox::RefreshButton() {
    GiftManager& gifts = GiftManager::Instance();
    const std::pair<GiftButton*, std::shared_ptr<const ::Gift>> slots[] = {
        {_highGift.get(), gifts.HighGradeGift()}, {_lowGift.get(), gifts.LowGradeGift()}, {_levelGift.get(), gifts.LevelGift()}};
    for (const auto& [button, gift] : slots) {
        if (!button) continue;
        button->gameObject()->SetActive(gift != nullptr);
        // Runs on every refresh and takes the rest of the time from the stored stamp again, so a
        // refresh corrects the countdown and does not prolong the offer.
        if (gift) button->init(gift);
    }
}

// ---- template -------------------------------------------------------------------------

namespace {

using namespace HudParts;
using engine::GameObject;

GiftButton* BuildButton(GameObject* parent, const std::string& name, GiftButtonType type, const std::string& caption) {
    GameObject* go = Node(name, parent, {170, 210}, {0, 0});
    auto* button = go->AddComponent<GiftButton>();
    // init chooses the timestamp by this type, so it has to be set before the first RefreshButton.
    button->giftButtonType = type;
    MButton* open = Button(go, "OpenBtn", {170, 170}, {0, 20}, kYellow, "", nullptr);
    button->openBtn = open;
    button->icon = Picture(Node("Icon", open->gameObject(), {130, 130}, {0, 6}), "", kOrange, false);
    TextNode("Caption", open->gameObject(), {200, 44}, {0, -60}, caption, 34, kWhite);
    GameObject* timer = Node("Timer", go, {200, 48}, {0, -84});
    Picture(timer, "ui_banner", kShade, false, kSliced);
    button->timerTxt = TextNode("TimerTxt", timer, {196, 44}, {0, 0}, "", 32, kWhite);
    return button;
}

void BuildBox(GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({560, 210});
    auto* box = root.AddComponent<GiftButtonsBox>();
    GameObject* content = Node("Content", &root, {560, 210}, {0, 0});
    auto* layout = content->AddComponent<engine::HorizontalLayoutGroup>();
    // Three buttons of 170 and two gaps of 20 take 550 of the 560 width.
    layout->spacing = 20;
    box->tfContent = &content->transform();
    // Hangs beside Content, not in it, so it takes no place in the row; Awake switches it off.
    GameObject* cell = Node("CellGift", &root, {170, 210}, {0, 0});
    box->cellGift = cell;
    box->_highGift = BuildButton(content, "HighGift", GiftButtonType::HighGradeGift, "Offer");
    box->_lowGift = BuildButton(content, "LowGift", GiftButtonType::LowGradeGift, "Offer");
    box->_levelGift = BuildButton(content, "LevelGift", GiftButtonType::LevelGift, "Level");
}

// Registered during static initialisation under the same path that Create instantiates.
const engine::TemplateRegistration box(GiftButtonsBox::TemplatePath, BuildBox);

}  // namespace
