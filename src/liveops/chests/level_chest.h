// The level chest: fills as the player passes levels and pays each time it
// is full. Chest n spans the levels of row n of "LevelChest" (from the row
// before's LevelId up to its own); from chest R on (R rows) every chest
// spans the first row's LevelId, counted from the last row's, and holds a
// random gold amount (10 x a whole number between the two halves of the
// first row's "a:b"). DB::Chest.IdLv is the chest now filling; the
// progress follows from the highest passed level.
//
// One component for two places: the home element (claimed by a tap) and
// the victory dialog's element (isVictory: animates the level just won and
// claims by itself 1.3 s after a full chest's animation).
//
//   chest->ShowLevelGift();                 // when started; on "Update_Account" at home
//   chest->ClickBtnGet(button);             // the home element's tap
//
// A table that cannot give the current chest (no rows, a missing row, a
// first row that is not "a:b" for the repeating chests) shows no chest and
// logs why; the victory dialog then goes on as without a chest.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/ui/mbutton.h"

class LevelChestControl : public engine::Component {
public:
    static constexpr const char* HomeTemplatePath = "Prefabs/UI/Chests/LevelChestHome";
    static constexpr const char* VictoryTemplatePath = "Prefabs/UI/Chests/LevelChestVictory";
    static constexpr float ClaimDelay = 1.3f;

    engine::Ref<engine::SkeletonAnimation> anim;
    bool isVictory = false;
    bool _isInGame = false;
    engine::Ref<engine::Text> ttNum;
    engine::Ref<engine::Image> imgProgress;

    int _maxLevelNum = 0;
    int _curLevelNum = 0;
    bool bReceived = false;
    std::string sRewards;
    std::shared_ptr<const LevelChest> _levelChest;
    engine::Tween tweener;

    // False when the table gives no current chest.
    bool SetChestData();
    void ShowLevelGift();
    void UpdateProgress();
    void ShowLevelGiftInVictoryView(int oldnum);
    void ClickBtnGet(MButton* button);
    void ShowRewardBox();
    void CheckAddRewardCards(const LevelChest&) {}

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void ShowProgress(float value);
    // The victory dialog without a chest goes on as it would after one.
    void VictoryWithoutChest();

    bool _hasChest = false;
    engine::Tween _claimDelay;
};
