// The hint and back props in a running level: unlock levels, free uses,
// payment from the bag, the cool-down and the notifications of the prop
// buttons. Cool-downs run on the game's play time, which moves exactly when
// the level is ticked: the level timer stands still in a level without a
// time limit and jumps when time is added.
#include <string>

#include "engine/core/service.h"
#include "src/config/cf_const.h"
#include "src/config/config_consts.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/data/track_update_item_event.h"
#include "src/gameplay/config_or_defaults.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/special_shelves.h"
#include "src/service/log_event.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_services.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

// Silent until the audio manager exists (it is placed at start-up).
void PlaySound(const std::string& key) {
    if (AudioMgr* audio = AudioMgr::I()) audio->PlaySound(key);
}

// A reserve size, not a limit: the list grows if a hint returns more products.
constexpr size_t kTipPropProductCapacity = 3;

}  // namespace

// The entry point for both props. Nothing is spent outside running play, for example during a
// stage change or after a loss, because _playing is false then.
bool GameManager::UseProp(PropID id, bool isFree) {
    if (!_playing || !_levelGame) return false;
    switch (id) {
    case PropID::Back:
        return UseBackProp(isFree);
    case PropID::Hint:
        return UseHintProp(isFree);
    default:
        return false;
    }
}

// Does the part both props share: cool-down, payment, free count and the "Used" notification. True
// means the prop is paid for and the caller must now carry out its effect; the refusals come
// before anything is charged.
bool GameManager::TryUseProp(PropID id, bool free) {
    if (!_levelGame) return false;
    GamePlay::Game& game = *_levelGame;
    auto stamp = _propsAvailableTimestamps.find(id);
    // Both sides are play time, so a pause does not shorten the wait. With a stamp of 45 the prop
    // is refused at 44.9 and accepted at 45.
    if (stamp != _propsAvailableTimestamps.end() && game.PlayTime() < stamp->second) return false;

    if (!free) {
        if (DB::Bag->GetProp(id) <= 0) {
            // The attempt fails for now. If the ad is watched, the callback starts again from
            // UseProp with isFree set, which repeats the play and cool-down checks but skips the
            // bag.
            if (IBuyPropDialog* dialog = BuyDialog(id))
                dialog->RewardedAdCallback = [id] { GameManager::Instance()->UseProp(id, true); };
            return false;
        }
        CostProp(id);
    }

    // Hint gets no cool-down: its stamp equals the current play time, which the check above lets
    // through at once.
    const float coolDown = id == PropID::Hint ? 0.0f : static_cast<float>(cf_const::nFreezeTime);
    if ((id == PropID::Hint || id == PropID::Back) && game.GetFreePropCount(id) > 0) {
        game.ChangeFreePropCount(id, -1);
        LogEventItem::UsingItemOnFree(DataCenter::PropIDName(id));
    }
    _propsAvailableTimestamps[id] = game.PlayTime() + coolDown;
    DispatcherMgr::Emit(DataCenter::PropIDName(id) + "Used");
    return true;
}

bool GameManager::UseHintProp(bool free) {
    // Must come before the products are gathered, as it also takes the payment.
    if (!TryUseProp(PropID::Hint, free)) return false;
    GamePlay::Game& game = *_levelGame;
    std::shared_ptr<GamePlay::Game> keep = _levelGame;  // a collect may end the level
    // The list is a member that is reused between hints, so the products of the last hint have to
    // go first.
    _tipPropProductList.clear();
    _tipPropProductList.reserve(kTipPropProductCapacity);
    game.GetHintCollectProducts(_tipPropProductList);
    PlaySound("prop_hint");
    for (Product* product : _tipPropProductList) {
        // A product without a shelf still comes from the stash. It is put on the stage's holding
        // shelf first, so that it has a shelf when it is collected.
        if (!product->Shelf()) {
            NoPushShelf* holding = game.Level()->NoPushShelf();
            if (!holding) {
                GameLog()->Error("UseHintProp: the stage has no holding shelf for a product from the stash");
                continue;
            }
            holding->AddProduct(product);
        }
        game.CollectProduct(product, true);
    }
    UpdatePropsCouldBeUse();
    return true;
}

bool GameManager::UseBackProp(bool isFree) {
    // Checked before TryUseProp so that no prop is spent when the tray has nothing to give back.
    if (!_levelGame || _levelGame->Collector()->Products().empty()) return false;
    if (!TryUseProp(PropID::Back, isFree)) return false;
    UpdatePropsCouldBeUse();
    PlaySound("prop_back");
    _levelGame->ReturnCollectedProduct(ConstOrDefaults<LevelDataConst>()->BackPropReturnProductCount);
    return true;
}

// Returns the opened dialog so that the caller can attach its own ad callback, or null when it
// could not be loaded; callers have to test for that.
IBuyPropDialog* GameManager::BuyDialog(PropID id) {
    const GiftTriggerType trigger = GetGiftTriggerType(id);
    auto* dialog = SceneMgr::AddNode<IBuyPropDialog>(kBuyPropDialogPath, 3);
    if (!dialog) {
        GameLog()->Error("BuyDialog: no dialog at {0}", std::string(kBuyPropDialogPath));
        return nullptr;
    }
    // Only the trigger value is captured, so the callback does not depend on this manager when the
    // dialog closes.
    dialog->CloseCallback = [trigger] {
        engine::Service<IGiftManager>::Get().TryPopGiftImmediately(trigger, nullptr, true);
    };
    dialog->Show(id, GetAdRewardPlace(id), true, true);
    return dialog;
}

// Does not look at the balance itself: TryUseProp has made sure that at least one prop is in the
// bag.
void GameManager::CostProp(PropID id) {
    DB::Bag->Modify(id, -1, RewardPlaceEnumName(RewardPlaceEnum::Game), "");
    if (id == PropID::Back) {
        // Raised before it is logged, so the event carries the total including this use.
        DB::User->TotalBackUse(DB::User->TotalBackUse() + 1);
        LogEvent::I().AF_Back(DB::User->TotalBackUse());
    } else if (id == PropID::Hint) {
        DB::User->TotalHintUse(DB::User->TotalHintUse() + 1);
        LogEvent::I().AF_Hint(DB::User->TotalHintUse());
    }
    // Tests the balance after the payment, so the offer comes when the last prop goes: from 1 to 0
    // it may open, from 2 to 1 it does not. Buying must also be unlocked by level and the purchase
    // service ready.
    if (DB::Bag->GetProp(id) == 0 && DB::User->GetCurrentLevel() >= ConstOrDefaults<GiftConst>()->LvBuyProp &&
        engine::Service<IPurchaseService>::Get().IsInitialized()) {
        if (auto* offer = SceneMgr::AddNode<IPropNotEnoughDialog>(kPropNotEnoughDialogPath, 3)) {
            offer->Show(id, true, true);
        } else {
            GameLog()->Error("CostProp: no dialog at {0}", std::string(kPropNotEnoughDialogPath));
        }
    }
}

GiftTriggerType GameManager::GetGiftTriggerType(PropID id) {
    switch (id) {
    case PropID::Hint:
        return GiftTriggerType::HintProp;
    case PropID::Back:
        return GiftTriggerType::BackProp;
    default:
        return GiftTriggerType::CommonProp;
    }
}

REWARD_PLACE GameManager::GetAdRewardPlace(PropID id) {
    switch (id) {
    case PropID::Hint:
        return REWARD_PLACE::AdHint;
    case PropID::Back:
        return REWARD_PLACE::AdBack;
    default:
        return REWARD_PLACE::None;
    }
}

bool GameManager::IsPropItemUnlock(PropID id) {
    GamePlay::Game* game = GameManager::Instance()->LevelGame();
    if (!game) return false;
    // A prop other than hint and back keeps level 0 here, so it has no unlock level to wait for.
    int unlockLevel = 0;
    if (id == PropID::Hint) unlockLevel = ConstOrDefaults<LevelDataConst>()->HintUnlockLevel;
    if (id == PropID::Back) unlockLevel = ConstOrDefaults<LevelDataConst>()->BackUnlockLevel;
    return game->CurrentLevel() >= unlockLevel;
}

void GameManager::CheckPropUnlock() {
    if (!_levelGame) return;
    std::shared_ptr<const LevelDataConst> levels = ConstOrDefaults<LevelDataConst>();
    const int hintLevel = levels->HintUnlockLevel;
    const int backLevel = levels->BackUnlockLevel;
    // Equality, not "at least", ties the gift to the unlock level itself. With HintUnlockLevel 5,
    // level 5 adds one free hint and level 6 adds none; if both props unlock at the same level,
    // both get one.
    if (_levelGame->CurrentLevel() == hintLevel) _levelGame->ChangeFreePropCount(PropID::Hint, 1);
    if (_levelGame->CurrentLevel() == backLevel) _levelGame->ChangeFreePropCount(PropID::Back, 1);
}

void GameManager::AddFreeProp(PropID id, int count, GamePlay::AddFreeProp kind) {
    if (!_levelGame) return;
    // Goes to the running level's free count, not to the bag; without a level the method does
    // nothing.
    _levelGame->ChangeFreePropCount(id, count);
    LogEventItem::GetItemOnFree(count, DataCenter::PropIDName(id), "");
    DispatcherMgr::Emit("AddFreeProp", kind);
}

void GameManager::UpdatePropUsable(PropID id, bool usable) {
    auto it = _propsUsable.find(id);
    // Buttons hear of changes only. The first call for a prop finds no entry and is therefore sent
    // whatever its value is.
    if (it != _propsUsable.end() && it->second == usable) return;
    _propsUsable[id] = usable;
    DispatcherMgr::Emit(DataCenter::PropIDName(id) + "UsableStatusChanged", usable);
}

// Called after each event that can change the tray; UpdatePropUsable filters out the repeats, so
// calling it too often costs no extra notifications.
void GameManager::UpdatePropsCouldBeUse() {
    if (!_levelGame) return;
    UpdatePropUsable(PropID::Back, !_levelGame->Collector()->Products().empty());
    UpdatePropUsable(PropID::Hint, true);
}

int GameManager::GetPropNumberById(PropID id) const { return DB::Bag->GetProp(id); }

void GameManager::ResetPropUseCounter() {
    // A copy is changed and written back whole, which keeps the counters of other props; without
    // the final call the reset would be lost.
    DataCenter::DictStringInt counters = DB::Bag->UseNum();
    counters[DataCenter::PropIDName(PropID::Hint)] = 0;
    counters[DataCenter::PropIDName(PropID::Back)] = 0;
    DB::Bag->UseNum(counters);
}

// A stamp equal to the current play time counts as ready. It is also needed for each new level: a
// stamp of 130 left from the last one would block the prop until the new play time, starting over,
// reached 130.
void GameManager::ResetPropCD() {
    if (!_levelGame) return;
    _propsAvailableTimestamps[PropID::Hint] = _levelGame->PlayTime();
    _propsAvailableTimestamps[PropID::Back] = _levelGame->PlayTime();
}

}  // namespace Orvel::Tessarine::GamePlay
