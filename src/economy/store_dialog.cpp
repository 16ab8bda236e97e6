/*
 * Fills the store pop-up and keeps its cells current. Awake makes the battle-pass and gift cells
 * and subscribes to events, Start adds the direct-purchase cells, and _refresh binds cells to
 * catalogue rows through StoreItem::Init. Cells have to exist before the first _refresh, since it
 * collects them once. Gift cells go through RefreshPropGiftItems instead, because their product
 * follows the current gifts. A bound cell starts its own purchase and counts down its gift,
 * reporting expiry by an event that the dialog answers with a layout rebuild. The free-gold cell
 * works apart from this, on the ad data.
 */
#include "src/economy/store_dialog.h"

#include <algorithm>
#include <cmath>

#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/text/format.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/config/config_consts.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/economy/ad_reward_box_manager.h"
#include "src/economy/gift_manager.h"
#include "src/economy/global.h"
#include "src/economy/reward_manager.h"
#include "src/economy/stores_mgr.h"
#include "src/service/log_event.h"
#include "src/ui/scene_mgr.h"

namespace {

// Both overloads skip a null object, so a cell may leave optional parts unset.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
void SetActive(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Pads to at least two digits without cutting longer values: 7 gives "07" and 120 gives "120".
std::string TwoDigits(int64_t v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// The normal template a skin resource key names; empty without one.
engine::Template NormalTemplate(const std::string& key) {
    auto table = ConfigManager::Instance().GetConfig<ResourceConfig>();
    std::shared_ptr<const Resource> row = table ? table->GetRowData(key) : nullptr;
    return row ? engine::Template::Find(row->NormalName) : engine::Template();
}

}  // namespace

engine::Template IStoreCellSkins::GetStorePropGiftItemPrefab(int index) const {
    return NormalTemplate(engine::text::Format("StorePropGift{0}", index));
}

engine::Template IStoreCellSkins::GetBattlePassGiftItemPrefab() const {
    return NormalTemplate("StoreBattlePassPropGift");
}

// ---- StoreItem ------------------------------------------------------------------------

void StoreItem::Init(std::shared_ptr<StoreInfo> info) {
    // Kept even when null: Buy and Update test it and then do nothing, while the cell's texts stay
    // as they were.
    _storeInfo = info;
    if (!info) return;
    if (auto* t = priceTex.get()) t->text = info->Price;
    // No price means nothing to buy yet, so the button stays off until a later Init brings a
    // price.
    if (MButton* b = buyBtn.get()) b->SetInteractable(!info->Price.empty());
    if (auto* t = nameTx.get()) t->text = info->Name();
    const bool isGift = info->Gift != nullptr;
    if (isGift && originalPriceTex) {
        // The whole parent is switched, not just the text, so whatever else sits beside the old
        // price goes with it.
        engine::GameObject* parent = originalPriceTex->gameObject()->parent();
        if (info->Discount() == 0 || info->Price.empty()) {
            SetActive(parent, false);
        } else {
            SetActive(parent, true);
            originalPriceTex->text = GiftManager::MoneyStrSale(info->Price, static_cast<float>(info->Discount()));
        }
    }
    if (discountObj) {
        discountObj->SetActive(info->Discount() != 0);
        // Discount is a whole multiple, not a percentage: 2 reads "200% more".
        if (info->Discount() != 0 && discountValue)
            discountValue->text = engine::text::Format("{0}% more", info->Discount() * 100);
    }
    // A battle-pass product shows only while the pass can be bought. It sets its own visibility
    // and returns before the goods are filled in, so callers must not activate the cell after
    // Init.
    if (info->DirectPurchase && DirectPurchaseRef::Instance().IsBattleDirectPurchase(info->DirectPurchase->Id)) {
        const bool on = engine::Service<IBattlePassPurchase>::Get().IsAvailableForPurchase();
        SetActive(gameObject()->parent(), on);
        gameObject()->SetActive(on);
        return;
    }
    if (isGift) {
        IGiftManager& gifts = engine::Service<IGiftManager>::Get();
        // Compared with the service's current high gift; a gift that does not match takes the low
        // gift's timestamp.
        const bool high = gifts.HighGradeGift() == info->Gift;
        const int64_t shown = DB::GiftStalls
                                  ? (high ? DB::GiftStalls->HighGiftShownTimestamp() : DB::GiftStalls->LowGiftShownTimestamp())
                                  : 0;
        // Seconds until the gift ends, on the local clock, so the stored timestamp must be in
        // local seconds too. Shown at 100000 with ContinueTime 2 and a clock of 103600, it leaves
        // 100000 + 7200 - 103600 = 3600.
        _timeLeftSeconds = shown + static_cast<int64_t>(info->Gift->ContinueTime) * 3600 -
                           Orvel::Time::TimeUtils::TotalSeconds(Orvel::Time::TimeUtils::LocalNow());
        // Update measures elapsed time from this Init, so the count has to restart together with
        // _timeLeftSeconds.
        _times = 0;
    }
    std::vector<std::pair<int, int>> rows;
    // Without goods, or when the list cannot be split, the slots below keep their previous state.
    if (info->Items().empty() || !StoresMgr::SplitItems(info->Items(), rows)) return;
    if (ads) {
        bool hasAdFree = false;
        for (const auto& [id, count] : rows)
            if (id == static_cast<int>(PropID::AdFree)) hasAdFree = true;
        // The ad-free mark is pointless for a player who already has it, so it needs both the prop
        // in the goods and AdFree() false.
        const bool showMark = hasAdFree && !StoresMgr::AdFree();
        ads->SetActive(showMark);
        SetActive(adsObj, showMark);
        if (auto* rt = itemsTran.get()) {
            glm::vec2 p = rt->anchoredPosition();
            // The goods row sits lower while the mark is shown and moves back when it is not, so a
            // rebound cell does not keep the old offset.
            p.y = showMark ? 13.0f : 45.0f;
            rt->SetAnchoredPosition(p);
        }
    }
    // A direct purchase of one kind of goods uses the coin slot for it, whatever the prop is, and
    // hides the rest. Energy time is counted in hours, so 2 reads "2h"; other props read "x2".
    if (rows.size() == 1 && info->DirectPurchase) {
        if (auto* t = coinInfo.numTex.get()) {
            const auto [id, count] = rows[0];
            t->text = id == static_cast<int>(PropID::EnergyTime) ? engine::text::Format("{0}h", count)
                                                                 : engine::text::Format("x{0}", count);
        }
        SetActive(coinInfo.obj, true);
        SetActive(strengthInfo.obj, false);
        for (PropInfo& p : pInfos) SetActive(p.obj, false);
        return;
    }
    // For a bundle, money and energy time have fixed slots, ad-free has none because the mark
    // stands for it, and other props take pInfos in list order. Props beyond the last slot are not
    // shown: four of them with three slots show the first three.
    bool gold = false, energy = false;
    size_t next = 0;
    for (const auto& [id, count] : rows) {
        if (id == static_cast<int>(PropID::EnergyTime)) {
            if (auto* t = strengthInfo.numTex.get()) t->text = engine::text::Format("{0}h", count);
            energy = true;
        } else if (id == static_cast<int>(PropID::AdFree)) {
        } else if (id == static_cast<int>(PropID::Money)) {
            if (auto* t = coinInfo.numTex.get()) t->text = std::to_string(count);
            gold = true;
        } else if (next < pInfos.size()) {
            PropInfo& p = pInfos[next++];
            SetActive(p.obj, true);
            if (auto* t = p.numTex.get()) t->text = engine::text::Format("x{0}", count);
            if (auto* i = p.icon.get()) i->sprite = engine::text::Format("Sprites/Icon/prop{0}", id);
        }
    }
    SetActive(coinInfo.obj, gold);
    SetActive(strengthInfo.obj, energy);
    // Cells are bound again on refresh, so slots left over from a longer list must be hidden.
    for (; next < pInfos.size(); ++next) SetActive(pInfos[next].obj, false);
}

void StoreItem::Buy(MButton* /*button*/) {
    if (!_storeInfo) return;
    // Opened before the purchase call and closed here only when Buy returns false; after a true
    // result this method leaves it open.
    SceneMgr::OpenWaiting(30, 0);
    // Sent before the purchase is tried, so clicks whose Buy then returns false are counted as
    // well.
    auto click = LogEvent::I().Track("Shoping_Commodity_Click");
    click.Add("Commodity_ID", _storeInfo->ProductId()).IsNew().ResourceVersion().AddGiftStall().Send(false);
    const bool noAds =
        _storeInfo->DirectPurchase && DirectPurchaseRef::Instance().IsAdsDirectPurchase(_storeInfo->DirectPurchase->Id);
    if (engine::Service<IIAPManager>::Get().Buy(*_storeInfo)) {
        auto buy = LogEvent::I().Track("Shoping_Commodity_Buy");
        buy.Add("Commodity_ID", _storeInfo->ProductId()).IsNew().ResourceVersion().AddGiftStall().Send(false);
        if (noAds) LogEvent::I().Ads_NoAdsOpen("Shop");
    } else {
        SceneMgr::CloseWaiting();
    }
}

void StoreItem::Update() {
    if (!cdTex || !_storeInfo) return;
    // Expiry hides the cell and lets the dialog close the gap through ForceRefreshItemListUI. The
    // test is on elapsed time exceeding the span, so a gift already past its end when bound goes
    // at its next Update.
    if (_storeInfo->Gift && _times > static_cast<float>(_timeLeftSeconds)) {
        gameObject()->SetActive(false);
        DispatcherMgr::Emit("ForceRefreshShopItemListUI");
        return;
    }
    _times += engine::Time::deltaTime();
    const float r = static_cast<float>(_timeLeftSeconds) - _times;
    // Splits the remaining seconds: 3725 gives h 1, then m = floor(62.08 - 60) = 2, then s = 125 -
    // 120 = 5, shown as "01:02:05".
    const int64_t h = static_cast<int64_t>(std::floor(r / 3600));
    const int64_t m = static_cast<int64_t>(std::floor(r / 60 - 60 * h));
    const int64_t s = static_cast<int64_t>(std::floor(std::fmod(r, 3600.0f) - 60 * m));
    cdTex->text = TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
}

// ---- StoreFreeGoldItem -------------------------------------------------------------------

void StoreFreeGoldItem::Awake() {
    auto ads = ConfigManager::Instance().GetConfig<AdsConst>();
    _reward = ads ? ads->AdFreeGoldPerGoldReward : 0;
    // Comes before InitData, which reads the ad data this call prepares.
    AdRewardBoxManager::Instance().InitAdFreeData();
    _open = ads && ads->AdFreeGoldOpen != 0;
    if (_open)
        InitData();
    else
        gameObject()->SetActive(false);
}

void StoreFreeGoldItem::InitData() {
    const int times = DB::AdsData ? DB::AdsData->AdFreeGoldTimes() : 0;
    if (auto* t = _numTex.get()) t->text = std::to_string(times);
    if (auto* t = _rewardTex.get()) t->text = engine::text::Format("x {0}", _reward);
    // With views already counted the wait runs to the stored UTC time, otherwise it comes from the
    // manager. times is 0 when DB::AdsData is null, so the pointer is not followed then. A stored
    // time 90 seconds ahead gives 90, which shows the timer and greys the button; zero or less
    // means ready.
    const int64_t left = times > 0 ? (DB::AdsData->AdFreeGoldUtcTime() - engine::Clock::UtcNowSeconds())
                                   : AdRewardBoxManager::Instance().GetCDTimes();
    _leftTimesCache = left;
    SetActive(_timeLeftRoot, left > 0);
    if (auto* img = _buttonImage.get()) img->color = left > 0 ? glm::vec4{0.6f, 0.6f, 0.6f, 1.0f} : glm::vec4{1, 1, 1, 1};
}

void StoreFreeGoldItem::ClickAd(MButton* /*button*/) {
    // The greyed button still receives clicks, so the wait is enforced here.
    if (_leftTimesCache > 0) return;
    // The video and the reward dialog finish later, when the cell may be gone. The reward is
    // therefore copied, and self is tested before the cell is touched.
    engine::Ref<StoreFreeGoldItem> self(this);
    const int reward = _reward;
    Global::ShowRewardedVideo(
        [self, reward](const std::string& result) {
            if (result != "succ") return;
            // The view is recorded before the dialog opens, so the InitData call in the dialog's
            // callback reads the updated count and wait.
            AdRewardBoxManager::Instance().UpdateAdFreeData();
            RewardList rewards;
            rewards.insert_or_assign(static_cast<int>(PropID::Money), reward);
            Global::CreateRewardDialog(
                rewards, "FreeGold",
                [self](bool) {
                    if (self) self->InitData();
                },
                RewardType::None, "", REWARD_PLACE::None, false);
        },
        REWARD_PLACE::AdFreeGold);
}

void StoreFreeGoldItem::Update() {
    if (!_open || !_timeLeftRoot || !_timeLeftRoot->activeSelf()) return;
    if (_leftTimesCache < 0) {
        AdRewardBoxManager::Instance().InitAdFreeData();
        InitData();
        return;
    }
    _times += engine::Time::deltaTime();
    if (_times < 1) return;
    // Time is gathered until a full second has passed, then whole seconds are taken off: a frame
    // of 2.4 seconds removes 2.
    _leftTimesCache -= static_cast<int64_t>(_times);
    int64_t h = 0;
    int m = 0, s = 0;
    // A long frame can carry the count below zero, so the display is clamped: 1 second left minus
    // 2 shows as zero, and the block below then reloads the data.
    Orvel::Time::TimeUtils::SecondsToDetailTime(std::max<int64_t>(0, _leftTimesCache), h, m, s);
    if (auto* t = _timeLeftText.get()) t->text = engine::text::Format("{0}:{1:00}:{2:00}", h, m, s);
    if (_leftTimesCache <= 0) {
        AdRewardBoxManager::Instance().InitAdFreeData();
        InitData();
    }
    _times = 0;
}

// ---- StoreDialog ----------------------------------------------------------------------------

void StoreDialog::Awake() {
    DialogShow::Awake();
    SetActive(btns, false);
    InitBattlePassItems();
    InitGiftItems();
    // These subscriptions hold a pointer to the dialog; a handler added here needs its matching
    // Off in OnDestroy.
    DispatcherMgr::On("BuySuccessCallBack", this, &StoreDialog::_buySucc);
    DispatcherMgr::On("IAPInitFinishedCallBack", this, &StoreDialog::_refresh);
    DispatcherMgr::On("StoreMultipleActivityStatusUpdated", this, &StoreDialog::_refresh);
    DispatcherMgr::On("ForceRefreshShopItemListUI", this, &StoreDialog::ForceRefreshItemListUI);
}

// No reference to the cell is kept. A StoreItem in it is bound by _refresh only if _battlePassRoot
// lies under content.
void StoreDialog::InitBattlePassItems() {
    engine::Template cell = engine::Service<IStoreCellSkins>::Get().GetBattlePassGiftItemPrefab();
    if (cell && _battlePassRoot) engine::Instantiate(cell, _battlePassRoot.get());
}

void StoreDialog::InitGiftItems() {
    _giftItemList.clear();
    if (!_giftRoot) return;
    for (int i = 1; i <= 2; ++i) {
        engine::Template cell = engine::Service<IStoreCellSkins>::Get().GetStorePropGiftItemPrefab(i);
        // A missing template shortens the list rather than leaving a hole, so if only the second
        // exists it becomes cell 0 and takes the first gift.
        if (!cell) continue;
        engine::GameObject* go = engine::Instantiate(cell, _giftRoot.get());
        if (auto* item = go->GetComponent<StoreItem>()) _giftItemList.emplace_back(item);
        go->SetActive(false);
    }
}

void StoreDialog::Start() {
    if (isMainIconClick) {
        auto open = LogEvent::I().Track("Pop_Store_Open");
        open.Add("OpenType", "Icon").Add("OpenWay", "Home").CommonAttr(true).ResourceVersion().Send(false);
    }
    _storeIds.clear();
    _adStoreIds.clear();
    // Must precede _refresh: cells added after the one-time collection would not be bound, and
    // _adStoreIds decides which cells are hidden there.
    ShowDirectItems();
    for (const auto& row : DirectPurchaseRef::Instance().GetDirectPurchasesByType(DirectPurchaseRef::Ads))
        if (StoreRef::Find(row->StoreId)) _adStoreIds.push_back(row->StoreId);
    _refresh();
    DialogShow::Start();
}

void StoreDialog::ShowDirectItems() {
    const int grade = DB::GiftStalls ? DB::GiftStalls->CurrentGrade() : 0;
    struct Section {
        int trigger;
        engine::Ref<engine::GameObject>& root;
        engine::Template& prefab;
    };
    // Trigger 1 fills the gift section and trigger 2 the gold section, with the offers for the
    // player's grade. The references let the loop work on the dialog's own members.
    for (Section s : {Section{1, directGiftRoot, directGiftPrefab}, Section{2, directGoldGiftRoot, directGoldGiftPrefab}}) {
        auto list = DirectPurchaseRef::Instance().GetStoreIdsInDirectPurchaseStalls(s.trigger, grade);
        if (!list || list->empty() || !s.root || !s.prefab) {
            SetActive(s.root, false);
            continue;
        }
        for (const auto& row : *list) {
            engine::GameObject* go = engine::Instantiate(s.prefab, s.root.get());
            auto* item = go->GetComponent<StoreItem>();
            if (!item) continue;
            // _refresh looks the product up by this index; left at -1 the cell would be hidden.
            item->storeIndex = row->StoreId;
            if (item->propsIcon && row->IconRes) ShowIcon(*item->propsIcon, row->IconRes);
        }
    }
}

// Shows the sprite at its own size, so a 128 by 96 sprite gives a 128 by 96 rectangle. When no
// sprite loads, the icon is left as it was.
void StoreDialog::ShowIcon(engine::Image& icon, const AssetRefPtr& ref) {
    const int holders = ref->refCounter();
    const engine::bundle::Asset* sprite = ref->Load<engine::bundle::AssetType::Sprite>();
    // A load of the wrong type holds nothing, so there is nothing to give back.
    if (ref->refCounter() > holders) _storeItemSpriteAssetRefs.push_back(ref);
    if (!sprite) return;
    icon.sprite = sprite->name;
    icon.gameObject()->UseTransform<engine::RectTransform>().SetSizeDelta(
        {static_cast<float>(sprite->width), static_cast<float>(sprite->height)});
    icon.gameObject()->SetActive(true);
}

void StoreDialog::_refresh() {
    if (!_collected && content) {
        _collected = true;
        // Gift cells are left out because they carry no fixed storeIndex; the loop below would
        // treat them as unassigned and hide them.
        for (StoreItem* item : content->GetComponentsInChildren<StoreItem>(true)) {
            bool isGiftCell = false;
            for (const auto& g : _giftItemList)
                if (g.get() == item) isGiftCell = true;
            if (!isGiftCell) items.emplace_back(item);
        }
    }
    for (const auto& ref : items) {
        StoreItem* item = ref.get();
        if (!item) continue;
        if (item->storeIndex == -1) {
            item->gameObject()->SetActive(false);
            continue;
        }
        std::shared_ptr<StoreInfo> info = StoreRef::Find(item->storeIndex);
        if (!info) {
            engine::LogError(item->gameObject()->name() + ", stores no this index :" + std::to_string(item->storeIndex));
            item->gameObject()->SetActive(false);
            continue;
        }
        // Recorded before visibility is decided, so buying an ad-removal product that is hidden
        // here still makes _buySucc refresh.
        _storeIds.push_back(item->storeIndex);
        const bool visible = !(Contains(_adStoreIds, item->storeIndex) && StoresMgr::AdFree());
        item->gameObject()->SetActive(visible);
        // Init follows SetActive because a battle-pass cell may hide itself again inside it.
        if (visible) item->Init(info);
    }
    RefreshPropGiftItems();
    // Refreshes in quick succession share one pending layout rebuild. The callback zeroes the id
    // first, so an alert that has already fired is not cancelled later.
    if (_layoutAlert) Orvel::Time::TimeManager::Instance()->CancelAlert(_layoutAlert);
    _layoutAlert = Orvel::Time::TimeManager::Instance()->SetupAlert(0.2f, this, [this] {
        _layoutAlert = 0;
        ForceRefreshItemListUI();
    });
}

void StoreDialog::RefreshPropGiftItems() {
    IGiftManager& gifts = engine::Service<IGiftManager>::Get();
    std::vector<std::shared_ptr<const ::Gift>> list;
    // High grade goes first and cells fill from the front, so a lone low-grade gift takes the
    // first cell. A gift whose store row is not in the catalogue leaves its cell hidden.
    if (auto g = gifts.HighGradeGift()) list.push_back(g);
    if (auto g = gifts.LowGradeGift()) list.push_back(g);
    bool any = false;
    for (size_t j = 0; j < _giftItemList.size(); ++j) {
        StoreItem* cell = _giftItemList[j].get();
        if (!cell) continue;
        std::shared_ptr<StoreInfo> info = j < list.size() ? StoreRef::Find(list[j]->StoreId) : nullptr;
        cell->gameObject()->SetActive(info != nullptr);
        if (!info) continue;
        cell->Init(info);
        _storeIds.push_back(info->Id());
        any = true;
    }
    SetActive(_giftRoot, any);
}

void StoreDialog::ForceRefreshItemListUI() {
    if (content) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(content->UseTransform<engine::RectTransform>());
}

void StoreDialog::_buySucc(const StoreInfo& info) {
    // Purchases of products this dialog has not bound are ignored.
    if (Contains(_storeIds, info.Id())) _refresh();
}

void StoreDialog::ClickBtnResumePurchase(MButton* /*button*/) {
    IIAPManager& iap = engine::Service<IIAPManager>::Get();
    if (iap.IsInitialized()) {
        SceneMgr::OpenWaiting(30, 0);
        iap.RestorePurchases([] { SceneMgr::CloseWaiting(); });
        return;
    }
    Global::CreateMsgBoxDialog("Language54", nullptr, false, "");
}

void StoreDialog::OnDestroy() {
    DispatcherMgr::Off("BuySuccessCallBack", this, &StoreDialog::_buySucc);
    DispatcherMgr::Off("IAPInitFinishedCallBack", this, &StoreDialog::_refresh);
    DispatcherMgr::Off("StoreMultipleActivityStatusUpdated", this, &StoreDialog::_refresh);
    DispatcherMgr::Off("ForceRefreshShopItemListUI", this, &StoreDialog::ForceRefreshItemListUI);
    // The alert's callback uses this dialog, so it must not outlive it.
    if (_layoutAlert) Orvel::Time::TimeManager::Instance()->CancelAlert(_layoutAlert);
    // Gives back one hold per recorded load; an icon used by two cells can be listed, and
    // released, twice.
    for (const AssetRefPtr& ref : _storeItemSpriteAssetRefs) ref->Release();
    _storeItemSpriteAssetRefs.clear();
    DialogShow::OnDestroy();
}
