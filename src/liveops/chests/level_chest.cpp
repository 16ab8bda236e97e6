/*
 * Runs a chest that fills as levels are passed, on the home page and inside the victory dialog.
 * ShowLevelGift calls SetChestData, which turns the chest number in DB::Chest and the highest
 * passed level into a count, a span and a reward; the later steps work from those fields. At home
 * a full chest waits for a tap, while the victory one counts up and then claims by itself. Both
 * ways end in ShowRewardBox, which advances the chest number, opens the reward dialog and
 * recomputes the fields in its callback.
 */
#include "src/liveops/chests/level_chest.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "engine/core/random.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "engine/log/log.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/global.h"
#include "src/level_ui/victory_dialog.h"
#include "src/service/log_event.h"
#include "src/ui/tween_mgr.h"

namespace {

// "a:b" as two whole numbers.
bool ReadRange(const std::string& text, int& a, int& b) {
    // Exactly one colon and a <= b are required: "2:4" passes, "4:2" and "1:2:3" do not.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return false;
    return engine::text::TryParseInt(text.substr(0, colon), a) && engine::text::TryParseInt(text.substr(colon + 1), b) &&
           a <= b;
}

}  // namespace

void LevelChestControl::Awake() {
    if (!isVictory) DispatcherMgr::On("Update_Account", this, &LevelChestControl::ShowLevelGift);
}

void LevelChestControl::Start() { ShowLevelGift(); }

void LevelChestControl::OnDestroy() {
    if (!isVictory) DispatcherMgr::Off("Update_Account", this, &LevelChestControl::ShowLevelGift);
    // A claim still waiting in _claimDelay is dropped here without loss: the chest number moves
    // only in ShowRewardBox, so the chest stays full.
    TweenMgr::OwnKill(tweener);
    TweenMgr::OwnKill(_claimDelay);
}

bool LevelChestControl::SetChestData() {
    // Cleared first so that every early return leaves a state in which UpdateProgress and the
    // claim methods do nothing.
    _hasChest = false;
    auto table = ConfigManager::Instance().GetConfig<LevelChestConfig>();
    const int rows = table ? table->GetRowCount() : 0;
    if (rows == 0) {
        engine::LogError("LevelChest table is empty: no level chest");
        return false;
    }
    const int n = DB::Chest ? DB::Chest->IdLv() : 1;
    const int m = DB::User ? DB::User->MaxPassedLevel() : 0;
    if (n < rows) {
        std::shared_ptr<const LevelChest> row = table->GetRowData(n);
        if (!row) return false;
        int base = 0;
        if (n >= 2) {
            std::shared_ptr<const LevelChest> before = table->GetRowData(n - 1);
            if (!before) return false;
            base = before->LevelId;
        }
        // LevelId is a running total, so the span is the gap to the row before: with rows at 10
        // and 25 and level 18 passed, chest 2 shows 8 of 15.
        _maxLevelNum = row->LevelId - base;
        _curLevelNum = m - base;
        sRewards = row->RewardItems;
        _levelChest = row;
    } else {
        const std::shared_ptr<const LevelChest>& first = table->Rows().begin()->second;
        const std::shared_ptr<const LevelChest>& last = std::prev(table->Rows().end())->second;
        int a = 0, b = 0;
        if (!ReadRange(first->RewardItems, a, b)) {
            engine::LogError("LevelChest first row's RewardItems \"" + first->RewardItems +
                             "\" is not a:b: no repeating chest");
            return false;
        }
        _maxLevelNum = first->LevelId;
        // From chest number rows on, every chest spans the first row's LevelId, counted from the
        // last row's. With 5 rows, first 10, last 50, chest 7 and level 75 passed: 75 - 50 - 10 *
        // 2 = 5 of 10.
        _curLevelNum = m - last->LevelId - first->LevelId * (n - rows);
        // Drawn anew on each call, so the amount can change between two refreshes; it is always a
        // multiple of ten.
        sRewards = engine::text::Format("0:{0}", 10 * engine::Random::Range(a, b + 1));
        _levelChest = first;
    }
    if (_maxLevelNum <= 0) {
        engine::LogError("LevelChest chest " + std::to_string(n) + " spans no level: no level chest");
        return false;
    }
    _hasChest = true;
    return true;
}

void LevelChestControl::ShowProgress(float value) {
    // The text is not capped but the bar is: 12 levels on a span of 10 read "12/10" over a full
    // bar.
    if (engine::Text* t = ttNum.get())
        t->text = engine::text::Format("{0}/{1}", static_cast<int>(value), _maxLevelNum);
    if (engine::Image* fill = imgProgress.get())
        fill->SetFillAmount(std::clamp(value / static_cast<float>(_maxLevelNum), 0.0f, 1.0f));
}

void LevelChestControl::UpdateProgress() {
    if (!_hasChest) return;
    ShowProgress(static_cast<float>(_curLevelNum));
    bReceived = _curLevelNum >= _maxLevelNum;
    if (engine::SkeletonAnimation* a = anim.get()) a->SetAnimation(0, bReceived ? "close-idle" : "idle", true);
}

void LevelChestControl::VictoryWithoutChest() {
    gameObject()->SetActive(false);
    if (VictoryControl* dialog = VictoryControl::instance().get()) {
        dialog->SetBgHeight(true);
        dialog->ShowButtonState(true);
    }
    // No count-up runs on this path, so the event its end would lead to is sent here.
    if (_isInGame) DispatcherMgr::Emit("HideVictoryAnimationMask");
}

void LevelChestControl::ShowLevelGift() {
    if (!SetChestData()) {
        bReceived = false;
        if (isVictory)
            VictoryWithoutChest();
        else
            gameObject()->SetActive(false);
        return;
    }
    if (!isVictory) {
        gameObject()->SetActive(true);
        UpdateProgress();
        return;
    }
    bReceived = _curLevelNum >= _maxLevelNum;
    VictoryControl* dialog = VictoryControl::instance().get();
    if (dialog) dialog->SetBgHeight(!bReceived);
    // The count-up starts one level back, kept within the span: 8 of 15 runs from 7 to 8, and 12
    // of 10 from 10 to 12.
    const int oldnum = std::clamp(_curLevelNum - 1, 0, _maxLevelNum);
    ShowProgress(static_cast<float>(oldnum));
    ShowLevelGiftInVictoryView(oldnum);
    if (dialog) dialog->ShowButtonState(!bReceived);
}

void LevelChestControl::ShowLevelGiftInVictoryView(int oldnum) {
    TweenMgr::OwnKill(tweener);
    engine::Ref<LevelChestControl> self(this);
    tweener = TweenMgr::NumberTo(1.0f, static_cast<float>(oldnum), static_cast<float>(_curLevelNum), [self](float v) {
        if (LevelChestControl* c = self.get()) c->ShowProgress(v);
    });
    tweener.OnComplete([self] {
        LevelChestControl* c = self.get();
        if (!c) return;
        if (c->bReceived)
            c->ClickBtnGet(nullptr);
        else if (c->_isInGame)
            DispatcherMgr::Emit("HideVictoryAnimationMask");
    });
}

void LevelChestControl::ClickBtnGet(MButton* button) {
    if (!bReceived || !_hasChest) return;
    if (button) {
        ShowRewardBox();
        return;
    }
    // A null button means the count-up has ended; the claim then follows after ClaimDelay, and a
    // repeated call restarts the wait instead of adding a second claim.
    TweenMgr::OwnKill(_claimDelay);
    engine::Ref<LevelChestControl> self(this);
    _claimDelay = TweenMgr::DelayCall(ClaimDelay, [self] {
        if (LevelChestControl* c = self.get()) c->ShowRewardBox();
    });
}

void LevelChestControl::ShowRewardBox() {
    if (!bReceived || !_hasChest || !DB::Chest) return;
    // One claim per full chest: a second tap before the refresh finds the
    // next chest.
    bReceived = false;
    // The next chest and the grant in one commit.
    engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
    const int k = DB::Chest->IdLv();
    DB::Chest->IdLv(k + 1);
    engine::Ref<LevelChestControl> self(this);
    // Copied because the callback's SetChestData overwrites both fields, and because the log entry
    // is still written when this object is gone.
    const std::string rewards = sRewards;
    const int span = _maxLevelNum;
    Global::CreateRewardDialog(
        rewards, RewardPlaceEnumName(RewardPlaceEnum::Level),
        [self, rewards, span](bool isAd) {
            LevelChestControl* c = self.get();
            if (c && c->_isInGame) DispatcherMgr::Emit("HideVictoryAnimationMask");
            if (VictoryControl* dialog = VictoryControl::instance().get()) dialog->isPlayRewardAd = isAd;
            LogEvent::I().LevelBox_Reward(isAd ? "Ads" : "Free", span, rewards);
            if (!c) return;
            // Sets bReceived again from the next chest, so a player far enough ahead finds that
            // one full at once.
            if (c->SetChestData()) c->UpdateProgress();
        },
        k == 1 ? RewardType::Novice : RewardType::Chest, "level", REWARD_PLACE::AdLevelBoxDouble);
}
