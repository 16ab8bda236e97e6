// The gold block's screens: the home page's progress bar, which credits the
// banked blocks with a flight and a fill per step and opens the rewards
// dialog for every filled box; the activity box that explains the current
// box and starts a level; and the HUD's collect layer, which flies a block
// image from each collected golden product to the HUD's counter.
//
//   GoldBlockProgressBar::Current()->PlayProgressAnimation([] { home->CheckPopup(); });
//   SceneMgr::AddTopNode<GoldBlockBox>(GoldBlockBox::TemplatePath);
//   layer->AddAnimation(start, end, offset, 1);   // in the layer's local space
//
// Countdowns run down per frame from the value taken when a screen shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.h"
#include "engine/tween/ease.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/economy/reward_manager.h"
#include "src/ui/dialog_base.h"
#include "src/ui/fill_number.h"
#include "src/ui/language.h"
#include "src/ui/mbutton.h"

class PropItem;

// Block images flying over the HUD; one per-frame loop moves them all.
class GoldBlockCollectLayer : public engine::Component {
public:
    static constexpr const char* ArriveAnimation = "goldblock_ani_2";

    struct GoldBlockAnumation {
        engine::Ref<engine::RectTransform> GoldBlock;
        glm::vec2 StartPosition{0};
        glm::vec2 EndPosition{0};
        glm::vec2 Offset{0};
        float Duration = 0;
        float currentTimer = 0;
        engine::AnimationCurve Curve;
        int PathMagnification = 1;
        float TrailDisAppearTime = 0;
        bool playAnimation = false;
        engine::Ref<engine::Animator> animation;

        // One frame's step; true when the flight is over.
        bool Update(float deltaTime);
    };

    engine::Template _goldBlockPrefab;
    engine::AnimationCurve animationCurve;
    float animationDuration = 0.6f;
    float trailDisAppearTime = 0.2f;

    void AddAnimation(glm::vec2 startPosition, glm::vec2 endPosition, glm::vec2 offset, int pathMagnification);
    // Every running flight one step on, in list order; the finished ones
    // back to the pool. The frame's update with its delta.
    void Tick(float deltaTime);
    int PoolSize() const { return static_cast<int>(goldBlockPool.size()); }
    const std::vector<GoldBlockAnumation>& Animations() const { return animations; }

protected:
    void Update() override;
    void OnDisable() override;

private:
    void Recycle(engine::RectTransform* image);

    std::vector<engine::Ref<engine::RectTransform>> goldBlockPool;  // top last
    std::vector<GoldBlockAnumation> animations;
};

// The home page's bar of the current box.
class GoldBlockProgressBar : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GoldBlock/GoldBlockProgressBar";

    engine::Ref<engine::Text> countNumber;
    engine::Ref<engine::Image> progress;
    engine::Ref<FillNumber> fillNumber;
    engine::Ref<engine::Image> box;
    engine::Ref<PropItem> propItem;
    engine::Ref<MButton> activityDes;
    engine::Ref<engine::GameObject> goldAnimationMask;
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::RectTransform> goldBlockAnimation;
    engine::Ref<engine::Text> goldCollectCount;
    engine::Ref<engine::RectTransform> startTransform;
    engine::Ref<engine::RectTransform> endTransform;
    engine::Ref<engine::RectTransform> bezierTransform;

    // The bar on the home page now, or null.
    static GoldBlockProgressBar* Current();

    static bool HasCollectAnimation();
    void PlayProgressAnimation(std::function<void()> callback);
    void StartProgressAnimation(std::function<void()> callback);
    void UpdateInfo();
    void DoFillAnimation(float value);
    float RemainingTime() const { return remainingTime; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ClearFillListeners();

    engine::Sequence sequence;
    std::shared_ptr<const GoldBlockActivityLevel> levelData;
    RewardList rewards;
    float remainingTime = 0;
    engine::Delegate<void(float)> _onValue;
    engine::Delegate<void()> _onEnded;
};

// The activity box: the current box, what is still needed, and a play button.
class GoldBlockBox : public PopupContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GoldBlock/GoldBlockBox";

    engine::Ref<engine::Text> countText;
    engine::Ref<engine::Text> timeLeft;
    engine::Ref<engine::Text> description;
    engine::Ref<MButton> playButton;
    engine::Ref<MButton> closeButton;
    engine::Ref<engine::Image> progress;
    engine::Ref<PropItem> propItem;
    engine::Ref<engine::GameObject> rewardBox;

    float Remaining() const { return remaining; }

protected:
    void Awake() override;
    void Update() override;
    // Only destroys the box: the close button announces "Popup_Closed" itself.
    void OnClose() override;

private:
    void ClickClose();
    void ClickPlay();

    float remaining = 0;
    std::shared_ptr<const GoldBlockActivityLevel> config;
};

// The activity's two small tips: a word or a reward list beside a target,
// gone at the next press anywhere on the screen.
class GoldBlockBoxTip : public DialogBase, public engine::IPointerDownHandler {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GoldBlock/GoldBlockBoxTip";

    engine::Ref<engine::RectTransform> bg;
    engine::Ref<engine::Transform> itemParentTran;
    engine::Template itemObj;  // the reward cell, one per entry
    engine::Ref<engine::GameObject> wordInfo;
    engine::Ref<Language::LanguageText> languageText;

    void ShowWord(engine::Transform* target, const std::string& languagekey);
    void ShowReward(engine::Transform* target, const IntMap* rewards);
    // Beside the target: its world position in the background's space, 320 to the right.
    void SetPos(engine::Transform* target);
    void OnPointerDown(engine::PointerEventData& data) override;
};

class GoldBlockItemTip : public DialogBase, public engine::IPointerDownHandler {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GoldBlock/GoldBlockItemTip";

    engine::Ref<engine::RectTransform> bg;
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::GameObject> itemObj;
    engine::Ref<engine::GameObject> wordInfo;
    engine::Ref<Language::LanguageText> languageText;
    std::vector<std::string> boxSprites;

    void ShowWord(engine::Transform* target, const std::string& languagekey);
    void ShowReward(engine::Transform* target, int propId);
    void SetPos(engine::Transform* target);
    void OnPointerDown(engine::PointerEventData& data) override;

protected:
    void Awake() override;
};
