/*
 * Opens a gift's offer from a template, fills it from the gift and its store row, and carries it
 * through a countdown, a close or a buy. The static pop adds the node and stores the close
 * callback before init fills the fields and wires the buttons. The close button, the buy button
 * and an expired countdown all end in close, where _closed lets only the first one through. ins
 * refers to the latest pop-up opened until that pop-up is destroyed. The templates are built in
 * code at the end, one builder serving every listed prefab name.
 */
#include "src/economy/gift_pop.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/gift_manager.h"
#include "src/economy/gift_stalls_ref.h"
#include "src/economy/reward_manager.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_services.h"

namespace {

AnalyticsStoreItem Report(const StoreInfo& info) { return AnalyticsStoreItem{info.Name(), info.ProductId(), info.UsDollor()}; }

// Must stay on the same clock as the shown stamps in DB::GiftStalls, because init subtracts one
// from the other.
int64_t LocalNow() { return Orvel::Time::TimeUtils::TotalSeconds(Orvel::Time::TimeUtils::LocalNow()); }

// Pads to at least two digits and never cuts: 7 gives "07", 100 stays "100".
std::string TwoDigits(int64_t v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

}  // namespace

// ---- cells ----------------------------------------------------------------------------

void GiftPopItem::Init(int propId, int value) {
    if (engine::Image* icon = iconIma.get()) icon->sprite = RewardManager::IconOf(propId);
    // Timed energy is counted in hours, so a value of 3 reads "3h" for EnergyTime and "x3" for any
    // other prop.
    if (engine::Text* text = valueTex.get())
        text->text = propId == static_cast<int>(PropID::EnergyTime) ? engine::text::Format("{0}h", value)
                                                                      : engine::text::Format("x{0}", value);
}

// ---- the pop-up -----------------------------------------------------------------------

engine::Ref<GiftPop>& GiftPop::ins() {
    static engine::Ref<GiftPop> live;
    return live;
}

// onClose is also run when nothing can be shown (no gift, or no template under its PopPrefab), so
// a caller that waits for the close still goes on. It is moved into the pop-up only after both
// checks, since the failure paths need it.
void GiftPop::pop(bool isAutoPop, std::shared_ptr<const ::Gift> gift, const StoreInfo& storeInfo, bool isShowTime,
                  std::function<void()> onClose) {
    if (!gift) {
        if (onClose) onClose();
        return;
    }
    GiftPop* popUp = SceneMgr::AddTopNode<GiftPop>(std::string(TemplateFolder) + gift->PopPrefab);
    if (!popUp) {
        Logs::Common()->Error("{0}", "GiftPop: no pop-up " + gift->PopPrefab);
        if (onClose) onClose();
        return;
    }
    ins() = engine::Ref<GiftPop>(popUp);
    popUp->func_close = std::move(onClose);
    popUp->init(isAutoPop, std::move(gift), storeInfo, isShowTime);
}

// Splits seconds into hours, minutes within the hour and seconds within the minute, each rounded
// down. For 3725: h is 1, m is floor(62.08 - 60) = 2, s is 125 - 120 = 5, giving "01:02:05". Hours
// don't roll over into days.
std::string GiftPop::CountdownText(double r) {
    const int64_t h = static_cast<int64_t>(std::floor(r / 3600));
    const int64_t m = static_cast<int64_t>(std::floor(r / 60 - 60.0 * static_cast<double>(h)));
    const int64_t s = static_cast<int64_t>(std::floor(std::fmod(r, 3600.0) - 60.0 * static_cast<double>(m)));
    return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
}

void GiftPop::init(bool isAutoPop, std::shared_ptr<const ::Gift> gift, const StoreInfo& storeInfo, bool isShowTime) {
    _isAutoPop = isAutoPop;
    _gift = std::move(gift);
    // A copy of its own, because the caller's reference need not outlive this call while buyClick
    // reads the row much later.
    _storeInfo = std::make_shared<StoreInfo>(storeInfo);
    _isShowTime = isShowTime;
    if (timerTxt) {
        // Hides the label's parent, not just the label, so that the banner behind the countdown
        // goes with it. A ContinueTime of -1 marks a gift without a time limit.
        if (engine::GameObject* group = timerTxt->transform().parent() ? timerTxt->transform().parent()->gameObject() : nullptr)
            group->SetActive(_gift->ContinueTime != -1 && isShowTime);
    }
    if (cellItem) cellItem->SetActive(false);

    if (titleTex) titleTex->text = _gift->Name;
    const std::string items = _gift->Items;
    size_t start = 0;
    // Items is a list of "propId:count" pairs split by '|'. For "1:5|2:3" the first pass takes 0
    // to 3, the second starts at 4 and ends at the string's size, 7, and start becomes 8, which
    // ends the loop. A piece without a colon or with a non-number gets no cell; an empty string
    // makes one pass and adds nothing.
    while (cellItem && pGridLayout && start <= items.size()) {
        const size_t end = std::min(items.find('|', start), items.size());
        const std::string piece = items.substr(start, end - start);
        const size_t colon = piece.find(':');
        int32_t id = 0;
        int32_t count = 0;
        if (colon != std::string::npos && engine::text::TryParseInt(piece.substr(0, colon), id) &&
            engine::text::TryParseInt(piece.substr(colon + 1), count)) {
            engine::GameObject* cell = engine::Instantiate(GiftPopItem::TemplatePath, pGridLayout->gameObject());
            if (cell) {
                cell->SetActive(true);
                if (auto* item = cell->GetComponent<GiftPopItem>()) item->Init(id, count);
            }
        }
        start = end + 1;
    }
    if (priceTxt) priceTxt->text = _storeInfo->Price;
    if (priceOldTxt) {
        priceOldTxt->gameObject()->SetActive(_gift->Discount != 0);
        if (_gift->Discount != 0)
            priceOldTxt->text = GiftManager::MoneyStrSale(_storeInfo->Price, static_cast<float>(_gift->Discount));
    }
    if (isShowTime) {
        // The countdown continues from when the gift's slot was first stamped, so reopening the
        // pop-up doesn't restart it. Slots are tried high, low, then level, and the first one
        // holding this gift's id decides.
        const DataCenter::GiftStalls* r = DB::GiftStalls;
        int64_t stamp = 0;
        if (r && r->CurrentHighGradeGift() == _gift->Id) stamp = r->HighGiftShownTimestamp();
        else if (r && r->CurrentLowGradeGift() == _gift->Id) stamp = r->LowGiftShownTimestamp();
        else if (r && r->CurrentLevelGift() == _gift->Id) stamp = r->LevelGiftShownTimestamp();
        // A gift that holds no slot (an immediate offer) counts from now.
        if (stamp == 0) stamp = LocalNow();
        // ContinueTime is in hours. With a stamp 3600 seconds old and a ContinueTime of 2, 7200 -
        // 3600 leaves 3600 seconds. This value stays fixed afterwards; _times holds what has
        // elapsed since.
        _timeLeftSeconds = stamp + static_cast<int64_t>(_gift->ContinueTime) * 3600 - LocalNow();
        _times = 0;
        if (timerTxt && Counting()) timerTxt->text = CountdownText(static_cast<double>(_timeLeftSeconds));
    }
    // The handlers hold a Ref and test it on each click instead of keeping a bare this.
    engine::Ref<GiftPop> self(this);
    if (_closeBtn) _closeBtn->onClick.Add([self](MButton* b) { if (self) self->closeClick(b); });
    if (buyBtn) buyBtn->onClick.Add([self](MButton* b) { if (self) self->buyClick(b); });
    _Open(nullptr);
    // Gift_Show is logged for automatic pops only, HomeFrameOpen for both kinds with the flag
    // telling them apart.
    if (isAutoPop) LogEvent::I().Gift_Show(Report(*_storeInfo));
    LogEvent::I().HomeFrameOpen(_gift->Name, isAutoPop);
}

// Needs a positive ContinueTime, so gifts with 0 or -1 neither tick nor expire.
bool GiftPop::Counting() const {
    return _gift && _isShowTime && !_isForceClose && _gift->ContinueTime > 0;
}

// Adds up frame time in _times and shows the difference to _timeLeftSeconds. A gift whose time had
// already run out at init has a negative remainder, so the first update closes it.
void GiftPop::Update() {
    if (!Counting() || _closed) return;
    if (static_cast<double>(_timeLeftSeconds) < _times) {
        ForceClose();
        return;
    }
    _times += static_cast<float>(engine::Time::deltaTime());
    if (timerTxt) timerTxt->text = CountdownText(static_cast<double>(_timeLeftSeconds) - _times);
}

void GiftPop::closeClick(MButton* /*button*/) { close(false); }

void GiftPop::buyClick(MButton* /*button*/) {
    // _closed stops a second tap from buying twice. While the purchase service isn't initialized
    // the tap does nothing and the pop-up stays open.
    if (_closed || !_storeInfo || !engine::Service<IPurchaseService>::Get().IsInitialized()) return;
    // Closes before the purchase starts, so the close callback runs whether or not the purchase
    // succeeds. The waiting layer opened next is taken down here only if Buy returns false; in
    // that case the two buy events are not sent either.
    close(true);
    SceneMgr::OpenWaiting(30, 0);
    LogEvent::I().Gift_Click(Report(*_storeInfo));
    LogEvent::I().Track("Shoping_Commodity_Click").Add("Commodity_ID", _storeInfo->ProductId()).IsNew().ResourceVersion().AddGiftStall().Send(false);
    if (!engine::Service<IIAPManager>::Get().Buy(*_storeInfo)) {
        SceneMgr::CloseWaiting();
        return;
    }
    LogEvent::I().Gift_Buy(Report(*_storeInfo));
    LogEvent::I().Track("Shoping_Commodity_Buy").Add("Commodity_ID", _storeInfo->ProductId()).IsNew().ResourceVersion().AddGiftStall().Send(false);
}

void GiftPop::close(bool buyClose) {
    if (_closed) return;
    _closed = true;
    isBuyClose = buyClose;
    if (func_close) {
        // Moved out and cleared before the call, and _closed is already set, so a callback that
        // closes this pop-up again returns at once and can't run twice. It runs before the closing
        // itself is requested.
        std::function<void()> then = std::move(func_close);
        func_close = nullptr;
        then();
    }
    _Close(nullptr);
}

// The path of an expired countdown. Clearing _isAutoPop makes the log line in OnDestroy report
// False even for a pop-up that opened by itself.
void GiftPop::ForceClose() {
    _isForceClose = true;
    _isAutoPop = false;
    close(false);
}

void GiftPop::OnClose() {
    DispatcherMgr::Emit("Popup_Closed");
    DialogBase::OnClose();
}

void GiftPop::OnDestroy() {
    DialogBase::OnDestroy();
    // Cleared only if it still refers to this pop-up; a newer one may have taken the place, and
    // its reference must survive.
    if (ins().get() == this) ins() = engine::Ref<GiftPop>();
    Logs::Common()->Info("{0}", std::string("isBuyClose: ") + (isBuyClose ? "True" : "False") +
                                    " isAutoPop: " + (_isAutoPop ? "True" : "False"));
    DispatcherMgr::Emit("Update_Account");
}

void GiftPopService::pop(bool isAutoPop, int giftId, const StoreInfo& storeInfo, bool isShowTime,
                         std::function<void()> onClose) {
    // The gift attached to the store row wins and giftId is used only without one. An empty result
    // is passed on, since GiftPop::pop handles it.
    auto gift = storeInfo.Gift ? storeInfo.Gift : GiftStallsRef::Instance()[giftId];
    GiftPop::pop(isAutoPop, gift, storeInfo, isShowTime, std::move(onClose));
}

// ---- templates ------------------------------------------------------------------------

const char* const* GiftPop::PrefabNames() {
    // The closing nullptr is required: the registration loop below has no count and stops there. A
    // gift's PopPrefab must match a name here to find a template from this list.
    static const char* const names[] = {"BackGift", "EnergyGift", "FailGift",      "GoldGift",     "HintGift",
                                        "LevelGift", "NoAdsGift", "PropGiftBig", "PropGiftSmall", "StarterGift",
                                        nullptr};
    return names;
}

namespace {

using namespace HudParts;
using engine::GameObject;

void BuildItem(GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({200, 220});
    Picture(&root, "ui_cell", {0.97f, 0.90f, 0.78f, 1.0f}, false, kSliced);
    auto* item = root.AddComponent<GiftPopItem>();
    item->iconIma = Picture(Node("Icon", &root, {130, 130}, {0, 25}), "", kDialogBlue, false, kSliced);
    item->valueTex = TextNode("Value", &root, {190, 56}, {0, -75}, "x1", 44, kTitle);
}

void BuildPop(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* popUp = root.AddComponent<GiftPop>();
    GameObject* panel = Panel(root, {920, 1000}, {0, 20}, kSliced);
    popUp->tfRoot = &panel->transform();
    popUp->titleTex = TextNode("Title", panel, {760, 110}, {0, 410}, "", 68, kTitle);
    // The label sits inside this node because init shows or hides the countdown through the
    // label's parent.
    GameObject* timer = Node("Timer", panel, {400, 70}, {0, 320});
    Picture(timer, "ui_banner", kOrange, false, kSliced);
    popUp->timerTxt = TextNode("TimerTxt", timer, {380, 64}, {0, 0}, "", 44, kWhite);
    // Two rows of 220 with a gap of 20 fill the height of 460 exactly. Three cells across take 640
    // of the 840 width.
    GameObject* grid = Node("Grid", panel, {840, 460}, {0, 40});
    auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
    layout->cellSize = {200, 220};
    layout->spacing = {20, 20};
    popUp->pGridLayout = &grid->transform();
    // This sample cell hangs on the panel, not in the grid, and init hides it; the visible cells
    // are fresh instances of the same template.
    GameObject* cell = engine::Instantiate(GiftPopItem::TemplatePath, panel);
    popUp->cellItem = cell;
    popUp->priceOldTxt = TextNode("PriceOld", panel, {300, 60}, {0, -240}, "", 40, kBody);
    engine::Text* price = nullptr;
    popUp->buyBtn = Button(panel, "BuyBtn", {520, 150}, {0, -360}, kGreen, "$0", &price, kDialogButton);
    popUp->priceTxt = price;
    engine::Text* x = nullptr;
    popUp->_closeBtn = Button(panel, "CloseBtn", {112, 112}, {420, 460}, kRed, "X", &x, kDialogButton);
}

const engine::TemplateRegistration item(GiftPopItem::TemplatePath, BuildItem);

// Runs during static initialization and keeps the registrations for the program's lifetime.
// "FailGift", for example, is registered as "Prefabs/UI/Gift/FailGift", the same path pop puts
// together.
const auto registered = [] {
    std::vector<engine::TemplateRegistration> all;
    for (const char* const* name = GiftPop::PrefabNames(); *name; ++name)
        all.emplace_back(std::string(GiftPop::TemplateFolder) + *name, BuildPop);
    return all;
}();

}  // namespace
