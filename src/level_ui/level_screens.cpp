/*
 * Fills in the level title and decides which buttons a level's top bar shows, and drives the title
 * and booster count of the start dialog. The bar works out its visibility in one routine, run from
 * Init and again on each of two dispatcher events, so it holds no cached state that could go
 * stale. Texts and nodes are looked up through references at each use and skipped when unset, so a
 * template may leave them out.
 */
#include "src/level_ui/level_screens.h"

#include <charconv>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/text/format.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/player_manager.h"
#include "src/economy/shop_services.h"
#include "src/ui/language.h"
#include "src/ui/tween_mgr.h"

namespace {

// Falls back to level 1 without user data, which also keeps the pause button hidden.
int CurrentLevel() { return DB::User ? DB::User->GetCurrentLevel() : 1; }

// The first id of a "|"-separated list that parses; 0 for none.
int FirstGiftId(std::string_view ids) {
    while (!ids.empty()) {
        const size_t bar = ids.find('|');
        std::string_view item = ids.substr(0, bar);
        int id = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), id);
        // The whole item must be a number: "x|12a|7" gives 7, because "12a" stops before its end.
        // Spaces are not skipped either, so " 12" fails. An item "0" ends the search with the same
        // result as an empty list.
        if (ec == std::errc() && end == item.data() + item.size() && !item.empty()) return id;
        if (bar == std::string_view::npos) break;
        ids.remove_prefix(bar + 1);
    }
    return 0;
}

}  // namespace

namespace GameScene {

void RootUIControl::Awake() {
    DispatcherMgr::On("IAPInitFinishedCallBack", this, &RootUIControl::_showUI);
    DispatcherMgr::On("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &RootUIControl::OnBuySuccess));
}

void RootUIControl::OnDestroy() {
    // Must name the same event and method pairs as Awake.
    DispatcherMgr::Off("IAPInitFinishedCallBack", this, &RootUIControl::_showUI);
    DispatcherMgr::Off("BuySuccessCallBack", engine::Delegate<void(std::any)>(this, &RootUIControl::OnBuySuccess));
}

void RootUIControl::Init() {
    _showUI();
    if (engine::Text* title = ttLevel.get()) LanguageExtend::SetLBy(title, CurrentLevel());
}

void RootUIControl::ClickPause(MButton*) {}

void RootUIControl::NoAdBtn(MButton*) {}

int RootUIControl::NoAdsStoreIndex() {
    auto stalls = ConfigManager::Instance().GetConfig<GiftStallsConfig>();
    auto gifts = ConfigManager::Instance().GetConfig<GiftConfig>();
    if (!stalls || !gifts) return 0;
    const int grade = DB::GiftStalls ? DB::GiftStalls->CurrentGrade() : 0;
    for (const auto& [id, row] : stalls->Rows()) {
        // The first row of this trigger type and grade decides: if its gift is absent from the
        // gift table the result is 0, and later rows are not tried.
        if (row->TriggerType != static_cast<int>(GiftTriggerType::NoAds) || row->Stalls != grade) continue;
        // An empty stall offers nothing.
        const int giftId = FirstGiftId(row->GiftIds);
        auto gift = gifts->Rows().find(giftId);
        return gift == gifts->Rows().end() ? 0 : gift->second->StoreId;
    }
    return 0;
}

void RootUIControl::_showUI() {
    if (engine::GameObject* pause = pauseBtn.get()) pause->SetActive(CurrentLevel() > 1);
    engine::GameObject* noAds = noAdsBtn.get();
    if (!noAds) return;
    auto giftConst = ConfigManager::Instance().GetConfig<GiftConst>();
    const int storeIndex = NoAdsStoreIndex();
    // The level test means at least UnlockNoAdsLv levels passed: with 5, a player who has passed 5
    // gets 5 < 6 and sees the button, one who has passed 4 gets 5 < 5 and does not.
    noAds->SetActive(giftConst && storeIndex != 0 && StoreRef::Find(storeIndex) && !(DB::User && DB::User->AdFree()) &&
                     giftConst->UnlockNoAdsLv < PlayerManager::Instance().MaxPassedLevel() + 1);
}

}  // namespace GameScene

void LevelStartDialog::Show() {
    if (engine::Text* title = titleTex.get())
        LanguageExtend::SetLKey(title, "Language29", engine::text::Format(":{0}", CurrentLevel()));
    _Open(nullptr);
}

void LevelStartDialog::ClickSelect(MButton*) {}

void LevelStartDialog::ClickStart(MButton* button) {
    if (button) button->SetInteractable(false);
}

void LevelStartDialog::_InitPropUI(int num, bool isSetNum) {
    if (!isSetNum) return;
    if (engine::Text* text = propNumTex.get()) text->text = std::to_string(num);
}

void LevelStartDialog::_RefreshProp(int last, int end) {
    // Stops a count still running, so two tweens never write to the label at once.
    propTw.Kill(false);
    propTw = TweenMgr::NumberTo(0.2f, last, end, [label = engine::Ref<engine::Text>(propNumTex.get())](int value) {
        if (engine::Text* text = label.get()) text->text = std::to_string(value);
    });
}

void LevelStartDialog::OnDestroy() {
    DialogBase::OnDestroy();
    // The tween is not owned by the scene tree, so it is stopped here along with the dialog.
    propTw.Kill(false);
}
