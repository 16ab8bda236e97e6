/*
 * Shows the remaining free-gold watches with a fade-in, or hides the object when none are left. A
 * press goes from ClickAd to the rewarded video and back through OnAdResult, which takes one watch
 * off the stored count, updates the text and opens the rewards dialog. Both this button and the
 * owner's close button stay locked between press and result.
 */
#include "src/economy/free_gold.h"

#include "src/config/cf_const.h"
#include "src/data/db.h"
#include "src/economy/global.h"

void FreeGold::Awake() {
    if (engine::CanvasGroup* g = group.get()) g->alpha = 0;
    if (MButton* b = adBtn.get()) b->onClick.Add(engine::Bind(this, &FreeGold::ClickAd));
}

void FreeGold::Init() {
    const int n = DB::User ? DB::User->SurFreeGoldNum() : 0;
    if (n <= 0) {
        Hide(true);
        return;
    }
    Hide(false);
    if (engine::Text* t = numTex.get()) t->text = std::to_string(n);
    if (engine::Text* t = rewardTex.get()) t->text = "+" + std::to_string(cf_const::freeGoldReward);
    engine::CanvasGroup* g = group.get();
    if (!g) return;
    // A repeated Init stops the earlier fade first, so two tweens do not write the same alpha.
    tw.Kill(false);
    engine::Ref<engine::CanvasGroup> ref(g);
    tw = engine::Tween::To<float>([ref] { return ref ? ref->alpha : 1.0f; },
                                  [ref](float a) {
                                      if (engine::CanvasGroup* c = ref.get()) c->alpha = a;
                                  },
                                  1.0f, 0.5f)
             .SetUpdate(true);
}

void FreeGold::Hide(bool isHide) { gameObject()->SetActive(!isHide); }

void FreeGold::ClickAd(MButton* button) {
    if (button) button->SetInteractable(false);
    if (lockCloseBtn) lockCloseBtn(true);
    // The callback holds a Ref, so a result arriving after the widget is gone does nothing.
    engine::Ref<FreeGold> self(this);
    Global::ShowRewardedVideo(
        [self](const std::string& result) {
            if (FreeGold* f = self.get()) f->OnAdResult(result);
        },
        REWARD_PLACE::AdFreeGold);
}

void FreeGold::OnAdResult(const std::string& result) {
    // Unlocked before the result is checked, so an ad that fails still leaves both buttons usable.
    if (MButton* b = adBtn.get()) b->SetInteractable(true);
    if (lockCloseBtn) lockCloseBtn(false);
    if (result != "succ" || !numTex || !DB::User) return;
    const int left = DB::User->SurFreeGoldNum() - 1;
    DB::User->SurFreeGoldNum(left);
    numTex->text = std::to_string(left);
    if (left <= 0) Hide(true);
    engine::Ref<FreeGold> self(this);
    Global::CreateRewardDialog(
        "0:" + std::to_string(cf_const::freeGoldReward), RewardPlaceEnumName(RewardPlaceEnum::FreeGold),
        [self](bool) {
            FreeGold* f = self.get();
            if (f && f->cback) f->cback();
        },
        RewardType::None, "", REWARD_PLACE::None);
}
