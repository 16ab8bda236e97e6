// GamePlayTutorial: on level 1 a hand points at a front product of the
// lowest product id and follows the products of that id while the player
// collects them; it ends when none of that id is left in front. While it is
// open the game manager does not tick the level, so the timer stands. It
// never blocks taps.
//
//   // the HUD, on GameLoadedEvent when the current level is 1:
//   GamePlayTutorial::AddTo(inputReader);   // replaces an older tutorial there
//
// MoveShelfGuideTip: a tip shown once per player on the first level with a
// moving shelf; gone at the first collect or when the level is left.
//
//   MoveShelfGuideTip::TryShow(hudObject, game->Level()->AnyMovingShelf());
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/scene3d/camera.h"
#include "engine/ui/rect_transform.h"
#include "src/core/event_system.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/game.h"
#include "src/gameplay/product.h"
#include "src/gameplay/touch_input_reader.h"

enum class PlayTutorialStage : int { Click = 1, Move = 2, Close = 3 };

class GamePlayTutorial : public engine::Component {
public:
    static constexpr const char* HandPath = "Effect/jiaoxue/Hand_2d";
    static constexpr const char* HandState = "hand2d";

    // Adds the tutorial to the reader's scene object (an older one there is
    // removed first) and hands it to the game manager.
    static GamePlayTutorial* AddTo(Orvel::Tessarine::GamePlay::TouchInputReader* reader);

    Orvel::Tessarine::GamePlay::Product* TargetProduct() const { return _targetProduct; }
    PlayTutorialStage CurrentPlayTutorialStage() const { return _playTutorialStage; }
    engine::RectTransform* Hand() const { return _hand.get(); }
    int Id() const { return _id; }

    void CloseTutorial();
    bool HasProduct() const;
    void FindTarget();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Finish();
    void OnGameEnded();

    int _id = 0;
    Orvel::Tessarine::GamePlay::Product* _targetProduct = nullptr;
    engine::Ref<engine::RectTransform> _hand;
    engine::Ref<engine::Camera> _camera;
    engine::Ref<Orvel::Tessarine::GamePlay::TouchInputReader> _inputReader;
    PlayTutorialStage _playTutorialStage = PlayTutorialStage::Click;
    std::vector<Orvel::Tessarine::GamePlay::Product*> _tutorialProducts;
    // The level taught; its products are only looked at while it runs.
    std::weak_ptr<Orvel::Tessarine::GamePlay::Game> _game;
    std::vector<Orvel::Tessarine::GamePlay::Product*> _front;
};

class MoveShelfGuideTip : public engine::Component {
public:
    static constexpr const char* BundleName = "res/prefabs/moveshelfguidetip";
    static constexpr const char* AssetName = "MoveShelfGuideTip";
    static constexpr const char* TemplatePath = "Prefabs/Guide/MoveShelfGuideTip";

    // When the player has not seen it and the level has a moving shelf:
    // marks it seen and places the tip under hud. The tip, or null.
    static engine::GameObject* TryShow(engine::GameObject* hud, bool anyMovingShelf);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnCollected(Orvel::Tessarine::GamePlay::Collector::ProductCollectedEvent* e);
    void OnQuit(Orvel::Tessarine::GamePlay::Game::GameQuitEvent* e);
    void Close();
    Orvel::EventSystem::EventSubscriber _subscriber;
};
