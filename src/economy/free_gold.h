// FreeGold: the failure screen's free-gold-by-ad widget. While watches are
// left today (User.SurFreeGoldNum) it shows the count and the gold per
// watch (cf_const::freeGoldReward); each watch it pays runs through the
// rewards dialog with the sign "FreeGold", without the ad double.
//
//   free->lockCloseBtn = [](bool lock) { close->SetInteractable(!lock); };
//   free->Init();
#pragma once

#include <functional>

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "src/ui/mbutton.h"

class FreeGold : public engine::Component {
public:
    engine::Ref<engine::Text> numTex;
    engine::Ref<engine::Text> rewardTex;
    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<MButton> adBtn;
    // Set by the owner: true while the ad runs, false afterwards.
    std::function<void(bool)> lockCloseBtn;
    // Runs after the rewards dialog closed; optional.
    std::function<void()> cback;
    engine::Tween tw;

    void Init();
    void Hide(bool isHide);
    void ClickAd(MButton* button);

protected:
    void Awake() override;
    void OnDestroy() override { tw.Kill(false); }

private:
    void OnAdResult(const std::string& result);
};
