// PropGuidController: the hands over the HUD's prop buttons. The hint
// guide starts after HintGuidInterval seconds of unpaused play without a
// collect or prop use while few ready triples are in view; the back guide
// starts on the collect that leaves BackGuidOpenBoxNum or fewer free tray
// slots. Each plays its hand's "guid" animation a few times, pauses and
// repeats while its condition holds. A finger inside the hand shows only in
// the first few levels and while the prop has rarely been used. Thresholds
// come from PropGuidConst; the level counters live in the Other record.
//
//   auto* guide = hud->AddComponent<PropGuidController>();   // in the HUD template
//   guide->_hintPropItem = hintButton;
//   guide->_backPropItem = backButton;
//
// Without the hand asset a guide ends at once (nothing to show).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "src/config/config_consts.h"
#include "src/core/event_system.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/product.h"
#include "src/level_ui/props_item.h"

class PropGuidController : public engine::Component {
public:
    static constexpr const char* HandAssetName = "PropGuidHand";
    static constexpr const char* HandTemplatePath = "Prefabs/Guide/PropGuidHand";
    static constexpr const char* GuidState = "guid";

    engine::Ref<UIPropsItem> _hintPropItem;
    engine::Ref<UIPropsItem> _backPropItem;
    std::string bundleName = "res/prefabs/propguidhand";

    bool HintGuidOpen() const;
    bool BackGuidOpen() const;
    bool HintGuidHandOpen() const;
    bool BackGuidHandOpen() const;
    bool CheckHintGuidGroup();
    bool CheckBackCanGuid() const;
    int GetProductsGroupCount(const std::vector<Orvel::Tessarine::GamePlay::Product*>& products);
    engine::Animator* CreateAnimator(engine::Transform* parent);
    engine::Routine PlayHintAnimation();
    engine::Routine PlayBackAnimation();
    void ResetHintVariable();
    void ResetBackVariable();
    void ResetVariable();

    bool PlayingHint() const { return _playHintAnimation; }
    bool PlayingBack() const { return _playBackAnimation; }
    float NotValidOperationTime() const { return _notValidOperationTime; }
    engine::Animator* HintAnimator() const { return _hintAnimator.get(); }
    engine::Animator* BackAnimator() const { return _backAnimator.get(); }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnGameLoaded(Orvel::Tessarine::GamePlay::GameLoadedEvent* e);
    void OnGameLose(Orvel::Tessarine::GamePlay::GameLoseEvent* e);
    void OnUseProp(UIPropsItem::UsePropEvent* e);
    void OnCollected(Orvel::Tessarine::GamePlay::Collector::ProductCollectedEvent* e);
    // Shows or hides the finger by its condition, counting a new level.
    void UpdateFinger(engine::Animator* hand, bool back);
    static void ShowHand(engine::Animator* hand, bool shown);
    engine::Routine GuideSeries(bool back);
    engine::Animator* Hand(bool back) const { return (back ? _backAnimator : _hintAnimator).get(); }

    std::shared_ptr<const PropGuidConst> _propGuidConst;
    Orvel::EventSystem::EventSubscriber _subscriber;
    float _notValidOperationTime = 0;
    bool _playHintAnimation = false;
    bool _playBackAnimation = false;
    engine::RoutineHandle _hintRoutine;
    engine::RoutineHandle _backRoutine;
    engine::Ref<engine::Animator> _hintAnimator;
    engine::Ref<engine::Animator> _backAnimator;
    std::vector<Orvel::Tessarine::GamePlay::Product*> _frontProducts;
    std::vector<std::pair<int, int>> _productIDCounter;
    // Hand copies loaded from the bundle, given back when the guide goes.
    int _handLoads = 0;
};
