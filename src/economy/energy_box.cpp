/*
 * Draws the energy state in a small widget and offers more energy in a pop-up. The widget decides
 * nothing itself: Refresh asks EnergyManager which state holds, and ShowFree, ShowUnlimitedTime or
 * ShowNormalTime draws it, while two tweens count the seconds down between redraws. Dispatcher
 * events, regained focus and the first Start lead back to a redraw. The widget's button opens the
 * pop-up, which changes DB::Bag and then runs the opener's callback. The builders near the end
 * create the nodes and fill the references that the methods test before use.
 */
#include "src/economy/energy_box.h"

#include <string>

#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/load_mgr.h"
#include "src/config/cf_const.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/prop_id.h"
#include "src/core/util_helper.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/economy/shop_services.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/ui_template.h"

namespace {

using engine::GameObject;
using UITemplate::Node;

// A missing CommonConst table reads as 0, which Refresh treats like energy that costs nothing.
int EnergyReduceValue() {
    auto common = ConfigManager::Instance().GetConfig<CommonConst>();
    return common ? common->EnergyReduceValue : 0;
}

// Does nothing on an empty reference, as SetText below, so a part left out of the tree does not
// stop the others from being drawn.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* g = go.get()) g->SetActive(on);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

}  // namespace

// ---- UpdateEnergy ---------------------------------------------------------------

const std::string& UpdateEnergy::EnergyPropName() {
    // Built on the first call and kept, so returning a reference is valid for the whole run.
    // Subscribing and unsubscribing both join it to the same prefixes.
    static const std::string name = PropIDName(PropID::Energy);
    return name;
}

void UpdateEnergy::Awake() {
    if (MButton* b = mButton.get()) b->onClick.Add(engine::Bind(this, &UpdateEnergy::ClickBtn));
    SetText(ttNum, "");
    SetText(ttTime, "");
    // ShowNormalTime triggers this handler through ExecuteEventFunc when the energy is full; it
    // puts the plain text back where the last time stood.
    if (Language::LanguageText* time = _timeLeft.get())
        time->SetEventFunc(engine::Bind(this, &UpdateEnergy::ResetTimeLine));
    // UpdateText receives the old and the new count, while RefreshAll takes no arguments. A
    // subscription added here needs its matching Off in OnDestroy.
    DispatcherMgr::On("Update" + EnergyPropName(), this, &UpdateEnergy::UpdateText);
    DispatcherMgr::On("ForceUpdate" + EnergyPropName(), this, &UpdateEnergy::RefreshAll);
    DispatcherMgr::On("EnergyUnlimitedTimeEnded", this, &UpdateEnergy::RefreshAll);
}

void UpdateEnergy::Start() { RefreshAll(); }

// The time left is worked out from the clock again on return, so the display does not depend on
// how the tweens ran in the background.
void UpdateEnergy::OnApplicationFocus(bool focused) {
    if (focused) RefreshAll();
}

// The handlers are bound to this object, so they have to be removed before it goes.
void UpdateEnergy::OnDestroy() {
    KillCountdowns();
    DispatcherMgr::Off("Update" + EnergyPropName(), this, &UpdateEnergy::UpdateText);
    DispatcherMgr::Off("ForceUpdate" + EnergyPropName(), this, &UpdateEnergy::RefreshAll);
    DispatcherMgr::Off("EnergyUnlimitedTimeEnded", this, &UpdateEnergy::RefreshAll);
}

// The kill has to come first because ShowFree stops no countdown: a tween left from an earlier
// state would keep writing times over its text.
void UpdateEnergy::RefreshAll() {
    KillCountdowns();
    Refresh();
}

// The order of the tests sets the priority: no energy cost at all, then levels that are free, then
// a running unlimited period, and the plain count only when none of these holds.
void UpdateEnergy::Refresh() {
    if (EnergyReduceValue() == 0) {
        ShowFree(true);
        return;
    }
    if (Language::LanguageText* time = _timeLeft.get()) time->SetContents("Language52");
    EnergyManager& energy = EnergyManager::Instance();
    // Pays out the recovery earned so far, so the count read at the end of this method is up to
    // date.
    energy.RefreshEnergy();
    if (energy.IsInUnlimitedEnergyLevel()) {
        ShowFree(false);
        return;
    }
    if (energy.HasUnlimitedEnergy()) {
        // Renews the alert for the end of the period, whose event brings the widget back to the
        // count.
        energy.RefreshEnergyUnlimitedTime();
        ShowUnlimitedTime(energy.LeftEnergyUnlimitedTime());
        return;
    }
    ShowNormalTime(energy.EnergyCount());
}

// Hides the button, as there is nothing to top up, and turns best fit off because the line now
// holds words. The flag picks the text: Language809 when the configured cost is 0, Language52 when
// the level itself is free.
void UpdateEnergy::ShowFree(bool switchedOff) {
    SetCountShown(false);
    if (engine::Text* t = ttTime.get()) t->resizeTextForBestFit = false;
    if (Language::LanguageText* time = _timeLeft.get()) time->SetContents(switchedOff ? "Language809" : "Language52");
    if (MButton* b = mButton.get()) b->gameObject()->SetActive(false);
}

void UpdateEnergy::ShowUnlimitedTime(int seconds) {
    if (MButton* b = mButton.get()) b->gameObject()->SetActive(false);
    SetCountShown(false);
    KillCountdowns();
    // The step callback goes through a Ref instead of a bare this, so a step that finds the widget
    // gone does nothing.
    engine::Ref<UpdateEnergy> self(this);
    auto show = [self](int v) {
        if (UpdateEnergy* w = self.get()) w->SetTime(Util::Helper::FormatTimer(v, "hh:mm:ss", true));
    };
    // Draws the first value at once, which also covers 0 seconds, where no tween is started.
    show(seconds);
    if (seconds <= 0) return;
    // Value and duration are the same number and the easing is linear, so one unit is one second:
    // from 90, the line shows 60 after 30 s. Another easing would make the clock run unevenly.
    unlimitedTw = TweenMgr::NumberTo(static_cast<float>(seconds), seconds, 0, show);
    unlimitedTw.SetEase(engine::Ease::Linear).SetId(UnlimitedTweenId);
}

void UpdateEnergy::ShowNormalTime(int count) {
    // The button is offered only below maxEnergyRecover, where timed recovery stops. The count
    // itself is not capped, so a larger one is shown as it is.
    if (MButton* b = mButton.get()) b->gameObject()->SetActive(count < cf_const::maxEnergyRecover);
    SetText(ttNum, std::to_string(count));
    SetCountShown(true);
    KillCountdowns();
    if (count >= cf_const::maxEnergyRecover) {
        if (engine::Text* t = ttTime.get()) t->resizeTextForBestFit = false;
        if (Language::LanguageText* time = _timeLeft.get()) time->ExecuteEventFunc();
        return;
    }
    EnergyManager& energy = EnergyManager::Instance();
    // With an interval of 600 s and 250 s past, 350 s are left. A start that lies in the future
    // makes the past negative and the wait longer: -100 s past gives 700.
    const int64_t left = static_cast<int64_t>(energy.GetRecoverCD()) - energy.PastRecoverTime();
    // Nothing left to count (no interval, or one already over): the alert
    // or the next refresh brings the energy.
    const int remaining = left > 0 ? static_cast<int>(std::min<int64_t>(left, INT32_MAX)) : 0;
    engine::Ref<UpdateEnergy> self(this);
    auto show = [self](int v) {
        if (UpdateEnergy* w = self.get()) w->SetTime(Util::Helper::FormatTimer(v, "mm:ss", false));
    };
    show(remaining);
    if (remaining <= 0) return;
    normalTw = TweenMgr::NumberTo(static_cast<float>(remaining), remaining, 0, show);
    normalTw.SetEase(engine::Ease::Linear).SetId(NormalTweenId);
}

// Draws the count that the event carries instead of calling Refresh, whose RefreshEnergy can
// change the bag and so raise the same event again.
void UpdateEnergy::UpdateText(int /*last*/, int count) {
    SetText(ttNum, std::to_string(count));
    SetCountShown(true);
    ShowNormalTime(count);
}

// No CallBack is set on this box, so energy obtained from here just closes it.
void UpdateEnergy::ClickBtn(MButton* /*button*/) { SceneMgr::AddNode<EnergyBox>(EnergyBox::TemplatePath, 3); }

// The handles are emptied as well, because one redraw can come through here twice: from RefreshAll
// and again from the method that draws the time.
void UpdateEnergy::KillCountdowns() {
    TweenMgr::OwnKill(unlimitedTw);
    TweenMgr::OwnKill(normalTw);
    unlimitedTw = {};
    normalTw = {};
}

void UpdateEnergy::ResetTimeLine() {
    if (engine::Text* t = ttTime.get()) t->resizeTextForBestFit = false;
    if (Language::LanguageText* time = _timeLeft.get()) time->SetContents("Language52");
}

// Best fit is on only while a time is shown, so that one as long as hh:mm:ss is scaled to the
// line; the methods that show words turn it off again.
void UpdateEnergy::SetTime(const std::string& text) {
    engine::Text* t = ttTime.get();
    if (!t) return;
    t->resizeTextForBestFit = true;
    t->text = text;
}

// The count and the infinity mark occupy the same spot, so showing one has to hide the other.
void UpdateEnergy::SetCountShown(bool shown) {
    SetActive(infiniteIconObj, !shown);
    if (engine::Text* n = ttNum.get()) n->gameObject()->SetActive(shown);
}

// ---- EnergyBox --------------------------------------------------------------------

void EnergyBox::Awake() {
    _commonconst = ConfigManager::Instance().GetConfig<CommonConst>();
    if (MButton* b = adBtn.get()) b->onClick.Add(engine::Bind(this, &EnergyBox::ClickBtnAdv));
    if (MButton* b = buyBtn.get()) b->onClick.Add(engine::Bind(this, &EnergyBox::ClickBuy));
    if (MButton* b = closeBtn.get()) b->onClick.Add(engine::Bind(this, &EnergyBox::ClickClose));
    // A missing config table counts as the ad offer being switched off.
    const bool adOn = _commonconst && _commonconst->EnergyAdSwitch;
    SetActive(_adButton, adOn);
    if (adOn) return;
    // The box shrinks by the hidden offer.
    engine::Image* bg = _bg.get();
    engine::GameObject* ad = _adButton.get();
    if (!bg || !ad) return;
    auto* bgRt = dynamic_cast<engine::RectTransform*>(&bg->transform());
    auto* adRt = dynamic_cast<engine::RectTransform*>(&ad->transform());
    if (!bgRt || !adRt) return;
    // The panel's pivot is on its top edge, so only the bottom moves up: 800 less the row's 190
    // leaves 610, enough for the gold row placed 420 below the top.
    glm::vec2 size = bgRt->sizeDelta();
    size.y -= adRt->sizeDelta().y;
    bgRt->SetSizeDelta(size);
}

// Replaces the builder's sample amounts with the constants that the purchase and the ad reward
// use, so the labels match what is charged and granted.
void EnergyBox::Start() {
    SetText(goldTex, std::to_string(cf_const::buyEnergyNeedGold));
    SetText(goldEnergyNumTex, "+" + std::to_string(cf_const::buyOnecGetEnergyNum));
    SetText(adEnergyNumTex, "+" + std::to_string(cf_const::watchOnecAdGetEnergyNum));
}

void EnergyBox::ClickBtnAdv(MButton* button) {
    // The button stays off until OnAdResult, so a second tap cannot ask for another ad meanwhile.
    if (button) button->SetInteractable(false);
    engine::Ref<EnergyBox> self(this);
    Global::ShowRewardedVideo(
        [self](const std::string& result) {
            if (EnergyBox* box = self.get()) box->OnAdResult(result);
        },
        REWARD_PLACE::AdEnergy);
}

void EnergyBox::OnAdResult(const std::string& result) {
    if (MButton* b = adBtn.get()) b->SetInteractable(true);
    // Any other result grants nothing and leaves the box open with its button working again, so
    // the player can retry.
    if (result != "succ") return;
    if (DB::Bag) DB::Bag->ModifyEnergy(cf_const::watchOnecAdGetEnergyNum, "Ads", true, "");
    Granted();
}

void EnergyBox::ClickBuy(MButton* /*button*/) {
    Close();
    const int price = cf_const::buyEnergyNeedGold;
    // A balance equal to the price is enough and leaves 0 gold. With less, the store opens and
    // CallBack stays unused, since no energy was obtained.
    if (!DB::Bag || DB::Bag->GetProp(PropID::Money) < price) {
        engine::Service<IStoresDialogs>::Get().OpenStoreDialog("NoGold", "Home", true);
        return;
    }
    {
        // The gold and the energy are stored together: a kill between them loses neither.
        engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
        DB::Bag->Modify(PropID::Money, -price, "BuyEnergy", true, "");
        DB::Bag->ModifyEnergy(cf_const::buyOnecGetEnergyNum, "Gold", true, "");
    }
    // Comes after the batch's block has ended, so whatever the opener starts is not part of the
    // joined write.
    if (std::function<void()> then = CallBack) then();
}

void EnergyBox::Granted() {
    // Copied before Close, so that nothing of the box has to be read once it is closed.
    std::function<void()> then = CallBack;
    Close();
    if (then) then();
}

void EnergyBox::ClickClose(MButton* /*button*/) {
    Close();
    // Leaving without energy prompts the energy gift. No callback is passed and the answer is
    // ignored, because nothing waits for the offer.
    engine::Service<IGiftManager>::Get().TryPopGiftImmediately(GiftTriggerType::EnergyProp, nullptr, false);
}

// ---- templates ----------------------------------------------------------------------

namespace {

const glm::vec4 kWhite{1, 1, 1, 1};
const glm::vec4 kPanel{1.0f, 0.96f, 0.88f, 1.0f};
const glm::vec4 kPanelEdge{0.86f, 0.62f, 0.36f, 1.0f};
const glm::vec4 kTitle{0.42f, 0.24f, 0.10f, 1.0f};
const glm::vec4 kRow{0.98f, 0.90f, 0.76f, 1.0f};
const glm::vec4 kGreen{0.35f, 0.76f, 0.29f, 1.0f};
const glm::vec4 kBlue{0.30f, 0.62f, 0.95f, 1.0f};
const glm::vec4 kRed{0.93f, 0.39f, 0.31f, 1.0f};
const glm::vec4 kPill{0.16f, 0.22f, 0.36f, 0.85f};
const glm::vec4 kGold{0.98f, 0.78f, 0.22f, 1.0f};

// Raycasts are off by default, so an icon lying on a button does not catch its touches. Sliced
// keeps the corners of a frame undistorted at any size.
engine::Image* Picture(GameObject* go, const std::string& sprite, glm::vec4 color, bool sliced = false) {
    auto* image = go->AddComponent<engine::Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = false;
    if (sliced) image->type = engine::Image::Type::Sliced;
    return image;
}

engine::Text* Label(GameObject* go, const std::string& text, int size, glm::vec4 color) {
    auto* label = go->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = engine::TextAnchor::MiddleCenter;
    return label;
}

MButton* Button(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos, const std::string& sprite,
                glm::vec4 color) {
    GameObject* go = Node(name, parent, size, pos);
    // Picture has just switched raycasts off; without them the button would get no touches.
    Picture(go, sprite, color, true)->raycastTarget = true;
    auto* button = go->AddComponent<MButton>();
    button->m_touchAni = true;
    return button;
}

// Falls back to the path itself as the sprite name when the sprite does not load.
std::string EnergyIcon() {
    const std::string path = "Sprites/Icon/prop" + std::to_string(static_cast<int>(PropID::Energy));
    std::optional<LoadMgr::Asset> sprite = LoadMgr::LoadSprite(path);
    return sprite ? sprite->name : path;
}

// One offer row: the energy icon and the amount on the left, its button on
// the right.
engine::Text* OfferRow(GameObject* row) {
    Picture(row, "ui_row", kRow, true);
    Picture(Node("Icon", row, {120, 120}, {-300, 0}), EnergyIcon(), kWhite);
    return Label(Node("Num", row, {160, 80}, {-150, 0}), "+1", 54, kTitle);
}

constexpr float kBoxHeight = 800;
// Equals the step between the two rows, from 420 to 610 below the top edge, so hiding the ad offer
// closes exactly that gap.
constexpr float kAdRowHeight = 190;

void BuildEnergyBox(GameObject& root) {
    UITemplate::Stretch(root);
    auto* mask = root.AddComponent<engine::RawImage>();
    mask->color = {0, 0, 0, 0.7f};
    auto* box = root.AddComponent<EnergyBox>();

    // Every part hangs from the top edge, so a shorter panel loses its bottom.
    GameObject* panel = Node("Bg", &root, {900, kBoxHeight}, {0, 40});
    auto& panelRt = static_cast<engine::RectTransform&>(panel->transform());
    // With the pivot on the top edge, the position names that edge: 800 / 2 + 40 = 440 above the
    // centre, where a panel centred at 40 would have it.
    panelRt.SetPivot({0.5f, 1});
    panelRt.SetAnchoredPosition({0, kBoxHeight / 2 + 40});
    box->_bg = Picture(panel, "ui_panel_rim", kPanelEdge, true);
    box->_bg->raycastTarget = true;
    GameObject* face = Node("Face", panel, {0, 0}, {0, 0});
    auto& faceRt = UITemplate::Stretch(*face);
    // The inset of 10 on each side leaves the rim visible as a border. Being stretched, the face
    // follows when Awake shortens the panel.
    faceRt.SetOffsetMin({10, 10});
    faceRt.SetOffsetMax({-10, -10});
    Picture(face, "ui_panel", kPanel, true);

    // Ties a node to the middle of the panel's top edge, so a negative y counts downwards. It
    // replaces the position given to Node, which is why the callers pass zeros there.
    const auto top = [](GameObject* go, float y) {
        auto& rt = static_cast<engine::RectTransform&>(go->transform());
        rt.SetAnchorMin({0.5f, 1});
        rt.SetAnchorMax({0.5f, 1});
        rt.SetAnchoredPosition({0, y});
        return go;
    };
    engine::Text* title = Label(top(Node("Title", panel, {700, 90}, {0, 0}), -80), "More energy", 62, kTitle);
    title->gameObject()->AddComponent<Language::LanguageText>()->SetContents("Language906");
    Picture(top(Node("Heart", panel, {170, 170}, {0, 0}), -220), EnergyIcon(), kWhite);

    GameObject* gold = top(Node("GoldRow", panel, {780, 170}, {0, 0}), -420);
    box->goldEnergyNumTex = OfferRow(gold);
    box->buyBtn = Button(gold, "BuyBtn", {300, 130}, {215, 0}, "ui_btn_green", kGreen);
    box->goldTex = Label(Node("Text", box->buyBtn->gameObject(), {200, 100}, {30, 4}), "300", 52, kWhite);
    Picture(Node("Coin", box->buyBtn->gameObject(), {60, 60}, {-90, 4}), "ui_coin", kGold);

    GameObject* ad = top(Node("AdRow", panel, {780, 170}, {0, 0}), -610);
    box->_adButton = ad;
    box->adEnergyNumTex = OfferRow(ad);
    box->adBtn = Button(ad, "BtnAdv", {300, 130}, {215, 0}, "ui_btn_blue", kBlue);
    engine::Text* free = Label(Node("Text", box->adBtn->gameObject(), {200, 100}, {30, 4}), "Free", 52, kWhite);
    free->gameObject()->AddComponent<Language::LanguageText>()->SetContents("Language902");
    Picture(Node("Video", box->adBtn->gameObject(), {60, 44}, {-95, 4}), "ui_icon_video", kWhite);
    // The row's height is what the box loses without the offer.
    static_cast<engine::RectTransform&>(ad->transform()).SetSizeDelta({780, kAdRowHeight});

    box->closeBtn = Button(panel, "BtnClose", {112, 112}, {0, 0}, "ui_btn_round", kRed);
    auto& closeRt = static_cast<engine::RectTransform&>(box->closeBtn->transform());
    // Held by the top right corner, so the button stays in place when the panel loses height.
    closeRt.SetAnchorMin({1, 1});
    closeRt.SetAnchorMax({1, 1});
    closeRt.SetAnchoredPosition({-30, -30});
    Label(Node("Text", box->closeBtn->gameObject(), {112, 112}, {0, 4}), "X", 56, kWhite);
}

// Constructed during static initialisation, which ties the path that AddNode is given to its
// builder.
const engine::TemplateRegistration energyBoxTemplate(EnergyBox::TemplatePath, BuildEnergyBox);

}  // namespace

UpdateEnergy* UpdateEnergy::Build(GameObject* parent, glm::vec2 pos) {
    GameObject* root = Node("UpdateEnergy", parent, {380, 110}, pos);
    Picture(root, "ui_pill", kPill, true);
    Picture(Node("Heart", root, {120, 120}, {-150, 0}), EnergyIcon(), kWhite);
    engine::Text* num = Label(Node("Num", root, {80, 90}, {-70, 0}), "", 56, kWhite);
    GameObject* infinite = Node("Infinite", root, {80, 90}, {-70, 0});
    Label(infinite, "\u221e", 72, kWhite);
    GameObject* timeGo = Node("Time", root, {170, 80}, {50, 0});
    engine::Text* time = Label(timeGo, "", 44, kWhite);
    // Stays off until SetTime writes the first time.
    time->resizeTextForBestFit = false;
    auto* timeLeft = timeGo->AddComponent<Language::LanguageText>();
    timeLeft->bAwake = false;
    MButton* plus = Button(root, "BtnAdd", {80, 80}, {160, 0}, "ui_btn_round", kGreen);
    Label(Node("Text", plus->gameObject(), {80, 80}, {0, 4}), "+", 60, kWhite);

    auto* widget = root->AddComponent<UpdateEnergy>();
    widget->ttNum = num;
    widget->ttTime = time;
    widget->_timeLeft = timeLeft;
    widget->infiniteIconObj = infinite;
    widget->mButton = plus;
    return widget;
}
