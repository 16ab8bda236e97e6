/*
 * Runs the two in-level prop offers and registers the templates that build them. BuyPropDialog
 * takes its price and bundle size from constants, then either swaps gold for props in DB::Bag or
 * grants one use after a rewarded video. PropNotEnoughDialog reads a DirectPurchase row and sends
 * its store entry to the purchase service. Each Show records whether the level was to be paused
 * and the banner hidden, and the closing code reads those flags back. The templates fill the
 * references that the click handlers and labels depend on.
 */
#include "src/level_ui/buy_prop_dialog.h"

#include <string>

#include "engine/core/template.h"
#include "engine/text/number.h"
#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/global.h"
#include "src/economy/player_manager.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/game_log.h"
#include "src/level_ui/prop_item.h"
#include "src/level_ui/props_running_game.h"
#include "src/ui/hud_parts.h"
#include "src/service/log_event.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using Orvel::Tessarine::GamePlay::DynamicDifficultyManager;
using Orvel::Tessarine::GamePlay::GameLog;

namespace {

// These three helpers skip a reference that holds nothing, so the dialogs can run with a template
// that lacks a label or button.
void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.get()) t->text = text;
}

void SetInteractable(const engine::Ref<MButton>& button, bool on) {
    if (MButton* b = button.get()) b->SetInteractable(on);
}

void BindClick(const engine::Ref<MButton>& button, engine::Delegate<void(MButton*)> handler) {
    if (MButton* b = button.get()) b->onClick.Add(std::move(handler));
}

}  // namespace

// ---- BuyPropDialog -----------------------------------------------------------

void BuyPropDialog::Awake() {
    BindClick(buyBtn, engine::Bind(this, &BuyPropDialog::ClickBuy));
    BindClick(btnAdv, engine::Bind(this, &BuyPropDialog::ClickAdv));
    BindClick(closeBtn, engine::Bind(this, &BuyPropDialog::ClickClose));
}

void BuyPropDialog::Start() { SetText(_getPropCount, "x" + std::to_string(cf_const::hintBuyOnceNum)); }

void BuyPropDialog::Show(PropID prop, REWARD_PLACE place, bool isPause, bool hideBanner) {
    // The flags are stored first because the closing paths use them to decide whether to bring
    // back the banner and, in ClickClose, whether to release the pause.
    isPauseGame = isPause;
    isHideBanner = hideBanner;
    if (isHideBanner) Global::HideBanner();
    if (isPauseGame) DispatcherMgr::Emit("GamePause", true, "BuyProp");
    Init(prop, place);
}

void BuyPropDialog::Init(PropID prop, REWARD_PLACE place) {
    // The place and prop are kept for later: ClickAdv passes the place to the video call, and
    // OnAdResult charges the allowance of this prop.
    kPlace = place;
    kPropId = prop;
    PlayerManager& players = PlayerManager::Instance();
    const int max = players.GetMaxPropAdCount(prop);
    const int left = players.GetLeftPropAdCount(prop);
    // Back and Hint have their own constants, and whatever other prop arrives is sold at the
    // freeze price and count. A new sellable prop therefore needs its own branch here.
    if (prop == PropID::Back) {
        nPrice = cf_const::backNeedGold;
        nCount = cf_const::backBuyOnceNum;
    } else if (prop == PropID::Hint) {
        nPrice = cf_const::hintNeedGold;
        nCount = cf_const::hintBuyOnceNum;
    } else {
        nPrice = cf_const::freezeNeedGold;
        nCount = cf_const::freezeBuyOnceNum;
    }
    // The template leaves these three pictures without a sprite name, so they depend on this call
    // to show the right prop.
    for (const engine::Ref<engine::Image>& icon : {imgIco, imgBuyIcon, imgAdIcon})
        SetPropIcon(icon.get(), static_cast<int>(prop));
    SetText(adPropNumTex, "x1");
    SetText(goldTex, std::to_string(nPrice));
    SetText(goldPropNumTex, "x" + std::to_string(nCount));
    // A maximum of -1 shows the row whatever the remaining count is. Otherwise both numbers must
    // be positive: a maximum of 3 with 1 left shows it, while 3 with 0 left, or a maximum of 0,
    // hides it.
    const bool adRow = (max > 0 && left > 0) || max == -1;
    if (MButton* ad = btnAdv.get()) ad->gameObject()->SetActive(adRow);
    // The cast gives null both for an unset root and for a plain transform, and the panel then
    // keeps its size. Only the height changes: without the ad row it is 764 - 90 = 674, and the
    // width is left alone.
    if (auto* root = dynamic_cast<engine::RectTransform*>(tfRoot.get())) {
        glm::vec2 size = root->sizeDelta();
        size.y = adRow ? HeightWithAd : HeightWithoutAd;
        root->SetSizeDelta(size);
    }
}

void BuyPropDialog::ClickBuy(MButton* /*button*/) {
    DispatcherMgr::Emit("GamePause", false, "BuyProp");
    // The balance is checked before anything is spent, and a balance equal to the price is enough.
    // With too little gold the gold store opens instead and this dialog stays open with its buy
    // button still usable.
    if (!DB::Bag || DB::Bag->GetProp(PropID::Money) < nPrice) {
        engine::Service<IStoresDialogs>::Get().PopStoreDialog(GiftTriggerType::Gold, true, true);
        return;
    }
    // Disabled before the purchase goes on, so a second tap cannot charge twice.
    SetInteractable(buyBtn, false);
    // Copied before _close() so that the bag changes below do not read the dialog's fields once it
    // has been closed.
    const PropID prop = kPropId;
    const int price = nPrice;
    const int count = nCount;
    _close();
    // Gold goes out first and the props come in second. For example, with a price of 200 and a
    // count of 3, the bag gets -200 Money and then +3 of the prop.
    DB::Bag->Modify(PropID::Money, -price, "Buy" + ::PropIDName(prop), true, "");
    DB::Bag->Modify(prop, count, "BuyProp", true, "");
    // There may be no running game, in which case the flag is false. It is true only while the
    // game is at stage 0.
    auto* game = PropsRunningGame::Get();
    DynamicDifficultyManager::Instance().ChangeDifficultyInLevelWithType(
        DynamicDifficultyManager::ChangeDifficultyType::Gold, game && game->CurrentStage() == 0);
}

void BuyPropDialog::ClickAdv(MButton* /*button*/) {
    // Both buttons are locked while the video is pending, so the player can neither start a second
    // one nor close the dialog under it. OnAdResult unlocks them if the video brings no reward.
    SetInteractable(btnAdv, false);
    SetInteractable(closeBtn, false);
    // The result can arrive after the dialog is gone, so the callback holds a Ref and does nothing
    // when that no longer yields an object.
    engine::Ref<BuyPropDialog> self(this);
    Global::ShowRewardedVideo(
        [self](const std::string& result) {
            if (BuyPropDialog* d = self.get()) d->OnAdResult(result);
        },
        kPlace);
}

void BuyPropDialog::OnAdResult(const std::string& result) {
    // Only the exact text "succ" earns the reward. Any other result leaves the daily allowance
    // untouched and makes the offer usable again.
    if (result != "succ") {
        SetInteractable(btnAdv, true);
        SetInteractable(closeBtn, true);
        return;
    }
    PlayerManager::Instance().ConsumePropAdCount(kPropId, 1);
    if (RewardedAdCallback) {
        // Runs from a local copy, so the function stays alive even if it replaces or clears the
        // member while it is running.
        std::function<void()> use = RewardedAdCallback;
        use();
    }
    DispatcherMgr::Emit("GamePause", false, "BuyProp");
    _close();
}

void BuyPropDialog::ClickClose(MButton* /*button*/) {
    SetInteractable(closeBtn, false);
    if (isPauseGame) DispatcherMgr::Emit("GamePause", false, "BuyProp");
    // Taken out before _close() because it is called afterwards, when the dialog's own fields
    // should no longer be relied on.
    std::function<void()> closed = CloseCallback;
    _close();
    if (closed) closed();
}

// The buy, ad and close paths of BuyPropDialog end here, so the banner returns whichever way the
// player leaves, but only if Show hid it.
void BuyPropDialog::_close() {
    if (isHideBanner) Global::ShowBanner();
    Close();
}

// ---- PropNotEnoughDialog -----------------------------------------------------

void PropNotEnoughDialog::Awake() {
    DialogBase::Awake();
    BindClick(buyBtn, engine::Bind(this, &PropNotEnoughDialog::ClickFull));
    BindClick(closeBtn, engine::Bind(this, &PropNotEnoughDialog::ClickClose));
}

// The event, object and method here must match the Off call in OnDestroy, which keeps the
// dispatcher from calling a destroyed dialog.
void PropNotEnoughDialog::Start() { DispatcherMgr::On("BuySuccessCallBack", this, &PropNotEnoughDialog::_iAPBuySuc); }

void PropNotEnoughDialog::OnDestroy() {
    DispatcherMgr::Off("BuySuccessCallBack", this, &PropNotEnoughDialog::_iAPBuySuc);
    DialogBase::OnDestroy();
}

void PropNotEnoughDialog::Show(PropID prop, bool isPause, bool hideBanner) {
    isPauseGame = isPause;
    isHideBanner = hideBanner;
    propId = prop;
    std::vector<std::shared_ptr<const DirectPurchase>> rows = DirectPurchaseRef::GetDirectPurchasesByPropID(prop);
    // With no bundle for this prop there is nothing to sell, so the dialog never opens and goes
    // straight to closing with a false result.
    if (rows.empty()) {
        CloseSelf(false);
        return;
    }
    // Kept as a member because ClickFull later buys from this same row, which ties the price shown
    // to the item bought.
    _directPurchase = rows.front();
    if (isHideBanner) Global::HideBanner();
    if (isPauseGame) DispatcherMgr::Emit("GamePause", true, "PropNotEnough");
    SetPropIcon(iconImg.get(), static_cast<int>(prop));
    // Items is "id:count", possibly followed by more entries after '|'; the
    // first entry's count is shown. A cell that does not start with two
    // numbers leaves the count as it is.
    const std::string& items = _directPurchase->Items;
    // For "4:5|7:2" the bar is at index 3, so this view is "4:5"; the colon at index 1 then gives
    // id 4 and count 5, and the label reads "x5". Without a bar, substr takes the whole text. The
    // view points into the row's string, which _directPurchase keeps alive.
    const std::string_view first = std::string_view(items).substr(0, items.find('|'));
    const size_t colon = first.find(':');
    int32_t id = 0;
    int32_t count = 0;
    if (colon != std::string::npos && engine::text::TryParseInt(first.substr(0, colon), id) &&
        engine::text::TryParseInt(first.substr(colon + 1), count)) {
        SetText(numTex, "x" + std::to_string(count));
    } else {
        // A bad cell is only logged: the dialog still opens and the label keeps the template's
        // text.
        GameLog()->Error("PropNotEnoughDialog: DirectPurchase row {0} has Items \"{1}\", not id:count",
                         std::to_string(_directPurchase->Id), items);
    }
    // Without a store entry the price stays blank, and ClickFull returns early for the same
    // reason.
    if (std::shared_ptr<StoreInfo> info = StoreRef::Find(_directPurchase->StoreId)) SetText(priceTex, info->Price);
    _Open(nullptr);
}

void PropNotEnoughDialog::ClickFull(MButton* /*button*/) {
    if (!_directPurchase) return;
    std::shared_ptr<StoreInfo> info = StoreRef::Find(_directPurchase->StoreId);
    if (!info) return;
    // The waiting screen goes up before the purchase is requested, so a request that is refused at
    // once must take it down again below.
    SceneMgr::OpenWaiting(30, 0);
    LogEvent::I().Track("Items_Shop_Click").Add("Commodity_ID", info->ProductId()).CommonAttr(false).Send(false);
    if (!engine::Service<IIAPManager>::Get().Buy(*info)) SceneMgr::CloseWaiting();
}

void PropNotEnoughDialog::ClickClose(MButton* /*button*/) { CloseSelf(false); }

void PropNotEnoughDialog::CloseSelf(bool isBuySuccess) {
    if (isHideBanner) Global::ShowBanner();
    if (isPauseGame) DispatcherMgr::Emit("GamePause", false, "PropNotEnough");
    // The callback runs when _Close reports back, by which time the dialog may be gone, so both
    // the object and cback are checked first.
    engine::Ref<PropNotEnoughDialog> self(this);
    _Close([self, isBuySuccess] {
        PropNotEnoughDialog* d = self.get();
        if (d && d->cback) d->cback(isBuySuccess);
    });
}

void PropNotEnoughDialog::_iAPBuySuc(const StoreInfo& /*info*/) { Close(); }

// ---- templates ---------------------------------------------------------------

namespace {

using namespace HudParts;
using engine::GameObject;


// A node hung from the top edge of its parent, y below it.
GameObject* TopNode(const std::string& name, GameObject* parent, glm::vec2 size, float y) {
    GameObject* go = Node(name, parent, size, {0, 0});
    auto& rt = static_cast<engine::RectTransform&>(go->transform());
    // Both anchors sit at the parent's top centre, so the position is an offset from that edge and
    // a negative y moves down. This keeps a part in place when Init changes the panel's height.
    rt.SetAnchorMin({0.5f, 1});
    rt.SetAnchorMax({0.5f, 1});
    rt.SetAnchoredPosition({0, y});
    return go;
}

// A row of the offer: icon and count on the left.
engine::Text* OfferRow(GameObject* row, engine::Image** icon) {
    Picture(row, "ui_row", {0.98f, 0.90f, 0.76f, 1.0f}, false, kSliced);
    *icon = Picture(Node("Icon", row, {120, 120}, {-300, 0}), "", kWhite);
    return Label(Node("Num", row, {140, 80}, {-160, -10}), "x1", 54, kTitle);
}

// The panel's height follows the ad row (764 with it, 674 without); every
// part hangs from the top edge, so the bottom margin is what changes.
const engine::TemplateRegistration buyPropTemplate(
    Orvel::Tessarine::GamePlay::kBuyPropDialogPath, [](GameObject& root) {
        Stretch(root);
        DialogBase::DressMask(*root.AddComponent<engine::RawImage>(), 0.94f);
        auto* dialog = root.AddComponent<BuyPropDialog>();
        GameObject* panel = GrowingPanel(root, {900, BuyPropDialog::HeightWithAd});
        // Init resizes this transform, so it has to be the panel itself and not the full-screen
        // root.
        dialog->tfRoot = &panel->transform();

        engine::Text* title = Label(TopNode("Title", panel, {700, 90}, -80), "More props", 62, kTitle);
        Keyed(title, "Language901");
        dialog->imgIco = Picture(TopNode("Icon", panel, {170, 170}, -220), "", kWhite);
        GameObject* get = TopNode("GetPropCount", panel, {120, 60}, -270);
        // TopNode centres its node, so the position is set again to move the count 120 to the
        // right of the icon's centre line.
        static_cast<engine::RectTransform&>(get->transform()).SetAnchoredPosition({120, -270});
        dialog->_getPropCount = Label(get, "x3", 46, kTitle);

        GameObject* gold = TopNode("GoldRow", panel, {780, 170}, -420);
        engine::Image* buyIcon = nullptr;
        dialog->goldPropNumTex = OfferRow(gold, &buyIcon);
        dialog->imgBuyIcon = buyIcon;
        engine::Text* price = nullptr;
        // The "200" is a placeholder; Init overwrites it through goldTex.
        dialog->buyBtn = Button(gold, "BuyBtn", {300, 130}, {215, 0}, kGreen, "200", &price, ShopButton("ui_btn_green"));
        static_cast<engine::RectTransform&>(price->transform()).SetAnchoredPosition({30, 4});
        dialog->goldTex = price;
        Picture(Node("Coin", dialog->buyBtn->gameObject(), {60, 60}, {-90, 4}), "ui_coin", kYellow);

        // The whole ad row is its button: hiding it hides the offer.
        GameObject* ad = TopNode("BtnAdv", panel, {780, 170}, -610);
        engine::Image* adIcon = nullptr;
        dialog->adPropNumTex = OfferRow(ad, &adIcon);
        dialog->imgAdIcon = adIcon;
        // The button component sits on the row itself, so the row's own picture has to accept
        // touches.
        ad->GetComponent<engine::Image>()->raycastTarget = true;
        auto* adBtn = ad->AddComponent<MButton>();
        adBtn->m_touchAni = true;
        dialog->btnAdv = adBtn;
        GameObject* watch = Node("Watch", ad, {300, 130}, {215, 0});
        Picture(watch, "ui_btn_blue", kLightBlue, false, kSliced);
        engine::Text* free = Label(Node("Text", watch, {200, 100}, {30, 4}), "Free", 52, kWhite, engine::TextAnchor::MiddleCenter, kOutline);
        Keyed(free, "Language902");
        Picture(Node("Video", watch, {60, 44}, {-95, 4}), "ui_icon_video", kWhite);

        dialog->closeBtn = Button(panel, "BtnClose", {112, 112}, {0, 0}, kRed, "X", nullptr, ShopButton("ui_btn_round"));
        auto& closeRt = static_cast<engine::RectTransform&>(dialog->closeBtn->transform());
        // Anchored to the top right corner, so the button follows the panel's edge at either
        // height, 30 in from each side.
        closeRt.SetAnchorMin({1, 1});
        closeRt.SetAnchorMax({1, 1});
        closeRt.SetAnchoredPosition({-30, -30});
    });

const engine::TemplateRegistration propNotEnoughTemplate(
    Orvel::Tessarine::GamePlay::kPropNotEnoughDialogPath, [](GameObject& root) {
        Stretch(root);
        auto* dialog = root.AddComponent<PropNotEnoughDialog>();
        GameObject* panel = GrowingPanel(root, {900, 760});
        dialog->tfRoot = &panel->transform();
        engine::Text* title = Label(Node("Title", panel, {700, 90}, {0, 290}), "Out of props!", 62, kTitle);
        Keyed(title, "Language903");
        engine::Text* body = Label(Node("Content", panel, {760, 110}, {0, 190}), "Get a bundle and keep going", 44, kBody);
        Keyed(body, "Language904");
        dialog->iconImg = Picture(Node("Icon", panel, {200, 200}, {0, 20}), "", kWhite);
        // This "x5" remains visible if the bundle's Items cannot be read.
        dialog->numTex = Label(Node("Num", panel, {200, 80}, {150, -60}), "x5", 60, kTitle);
        engine::Text* price = nullptr;
        dialog->buyBtn = Button(panel, "BtnBuy", {400, 140}, {0, -250}, kGreen, "", &price, ShopButton("ui_btn_green"));
        dialog->priceTex = price;
        dialog->closeBtn = Button(panel, "BtnClose", {112, 112}, {414, 324}, kRed, "X", nullptr, ShopButton("ui_btn_round"));
    });

}  // namespace
