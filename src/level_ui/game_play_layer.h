// GamePlayLayer: the head-up display of a running level, the one content of
// UI layer 1 ("Prefabs/Scenes/GamePlayLayer"). The game manager loads it at
// the first level preparation and keeps it; it reads the running Game
// through the game manager (timer, combo, stars, stage progress), writes the
// manager's pause flag from the visibility of layers 3 and 6, flies stars
// and gold blocks, and opens the pause dialog and the in-level offers.
//
//   auto* hud = layers->LoadContent(1, GameManager::GamePlayLayerPath);
//   GamePlayLayer::FormatTime(65);          // "1:05"
//
// Nothing calls into it: it reacts to the level's events and to its own
// buttons. Main thread only.
#pragma once

#include <any>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/scene3d/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/core/event_system.h"
#include "src/gameplay/touch_input_reader.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"

class StarCollectLayer;

namespace Orvel::Tessarine::GamePlay {
class Game;
class GameComboCountChangeEvent;
}  // namespace Orvel::Tessarine::GamePlay

class GamePlayLayer : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* StopDialogPath = "Prefabs/UI/PauseDialog";
    static constexpr const char* StageGuidePath = "Prefabs/UI/StageInGuideDialog";

    engine::Ref<engine::Text> _timerText;
    engine::Ref<engine::Image> _comboProgressBar;
    engine::Ref<engine::Text> _comboText;
    engine::Ref<engine::Text> _starCountText;
    engine::Ref<engine::Text> _levelText;
    engine::Ref<Orvel::Tessarine::GamePlay::TouchInputReader> _inputReader;
    engine::Ref<engine::RectTransform> _starTargetPosition;
    engine::Ref<engine::RectTransform> _starTargetPosition2;
    engine::Ref<MButton> _hintProp;
    engine::Ref<MButton> _revertProp;
    engine::Ref<StarCollectLayer> _starCollectLayer;
    engine::Ref<engine::GameObject> _stopButton;
    engine::Ref<engine::GameObject> _goldBlockCollectLayer;
    engine::Ref<engine::GameObject> _goldBlock;
    engine::Ref<engine::Text> _goldBlockCount;
    engine::Ref<engine::RectTransform> _goldBlockEndPosition;
    engine::Ref<engine::Animator> _goldBlockAnimation;
    engine::Ref<engine::SkeletonAnimation> _completeIconSkeletonGraphic;
    engine::Ref<engine::GameObject> _reviveImage;
    engine::Ref<MButton> _adsBtnObj;
    engine::Ref<engine::Camera> _mainCamera;
    engine::Sequence _seqComboAnim;
    float _currenCompleteProgress = 0;
    engine::Tween _completeProgressTweener;
    std::vector<engine::Template> stageProgressPrefabs;
    engine::Ref<engine::Transform> stageProgressRoot;
    engine::Ref<engine::SkeletonAnimation> stagePassSkeletonGraphic;
    float stageProgressSpace = 20;
    float iconBezierFixY = 0.3f;
    bool _hasStageIn = false;
    std::string _progressTextString = "TextCompleteProgress";
    std::string _progressImageString = "ImageCompleteProgress";
    std::string _progressTextNumberString = "TextStageNumber";
    std::string _progressIconPositionString = "IconPosition";
    std::string _progressImageCompleteString = "ImageComplete";
    std::vector<engine::Ref<engine::Transform>> _allStageProgress;
    engine::Ref<engine::Text> _currenStageProgressText;
    engine::Ref<engine::Image> _currenStageProgressImage;
    float _timerCache = -1;
    float _comboTimerFullCache = 0;

    // What "Prefabs/Scenes/GamePlayLayer" builds; a test that stood in its
    // own HUD registers this again.
    static void BuildTemplate(engine::GameObject& root);

    // "m:ss" of the whole seconds of a timer; negative times read "0:00".
    static std::string FormatTime(float seconds);
    // The direction's unit vector times length; a zero direction (a flight
    // that starts on its target) gives no offset.
    static glm::vec2 UnitOffset(glm::vec2 direction, float length);

    void Reset();
    void UpdateTime();
    void OnComboChanged();
    void ShowComboScaleAnim();
    void ResetStageProgress();
    void ResetProgressUI(engine::Transform* marker, int number);
    void ResetCurrenProgressUI(int index);
    void UpdateProductProgress(bool animate);
    void OnLevelStagePass(int beforeStageIndex, int currentStageIndex);
    void UpdateGoldBlockCount();
    void UpdatePauseState();
    void ShowAdsBtn();
    void Stop();
    void UpdateLevelInfo();
    void UpdatePopBoxInGame(bool newLevel);
    void UpdatePopBoxReviveGame(bool newLevel);
    void UpdateReviveBackgroundVisible(bool show);
    void OnWinGameShowTimeStar(int startCount, int count, float leftTime);
    // The landing point of flying stars in the star layer's space.
    glm::vec2 StarTarget() const;

    // The per-frame refresh: timer text and combo bar.
    void Refresh();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OnProductMergedShowStar(const glm::vec3& worldPosition);
    void OnGoldProductCollected(const glm::vec3& worldPosition);
    void OnAdsBtnClick(MButton*);
    void OnStopClick(MButton*);
    void OnBuySuccess(std::any storeInfo);
    engine::Routine ChangeLeftTimeToZero(glm::vec2 start, glm::vec2 end, glm::vec2 offset, int startCount, int count,
                                         float leftTime);
    void SetTimerText(int wholeSeconds);
    engine::Transform* MarkerChild(size_t index, const std::string& name) const;
    void OnLayerContentAdded(Orvel::UI::Layer::LayerControllerBase*, Orvel::UI::Layer::LayerContent*) {
        UpdatePauseState();
    }
    void OnLayerContentClosed(Orvel::UI::Layer::LayerControllerBase*) { UpdatePauseState(); }

    Orvel::EventSystem::EventSubscriber _subscriber;
    engine::Ref<Orvel::UI::Layer::LayerManager> _layers;
    bool _started = false;
    int _shownSeconds = -1;
    int _comboCountShown = -1;
};
