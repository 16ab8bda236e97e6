// One attempt at one level. Game owns the level's boards (Level), the tray
// (Collector), the products (ProductArena), the timer, the combo and its
// window, the stars, the free prop uses granted inside the level and the
// revive counters. Every product that leaves a shelf for the tray passes
// through CollectProduct, after which the boards react and Game decides
// whether the stage is cleared, the level won or the level lost, and says so
// through the typed events nested here.
//
//   auto game = Game::Create(stages, arena);
//   game->SetTimer(180);
//   game->Level()->FillAllShelves();
//   game->Level()->Shelves()[0]->HitIndex(2);   // a tap
//   game->Update(dt);                           // each frame while playing
//
// Game is always held by a shared_ptr: real-time alerts that act on it
// later keep a weak handle and do nothing once it is gone. The products'
// arena is shared with the stages' stashes: a stage list kept after the
// game keeps its products too.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/ordered_map.h"
#include "src/core/event_system.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/level.h"
#include "src/gameplay/neighbours.h"
#include "src/gameplay/product.h"

namespace Orvel::Tessarine::GamePlay {

// Revive counters of one attempt.
struct GameStatistics {
    int _reviveCount = 0;
    int _reviveByAdCount = 0;
    int _reviveByGiftCount = 0;
    int _levelInitialProductCount = 0;
};

class Game : public Orvel::EventSystem::IEventSender, public std::enable_shared_from_this<Game> {
    struct Token {
        explicit Token() = default;
    };

public:
    // The level ended: won, or lost by a full tray or the timer.
    class GameEndResultEvent : public Orvel::EventSystem::EventBase<bool> {
    public:
        bool Won() const { return Field1(); }
    };
    // A stage other than the last was cleared; CurrentStage is already the new one.
    class LevelStagePass : public Orvel::EventSystem::EventBase<int, int> {
    public:
        int BeforeStageIndex() const { return Field1(); }
        int CurrentStageIndex() const { return Field2(); }
    };
    class GameQuitEvent : public Orvel::EventSystem::EventBase<> {};
    // ComboCount changed; ComboTimer holds the new window.
    class GameComboCountChangeEvent : public Orvel::EventSystem::EventBase<> {};
    class FreePropNumberChange : public Orvel::EventSystem::EventBase<> {};
    // Raised by the gold-block activity when a golden product was collected.
    class GoldProductCollectedEvent : public Orvel::EventSystem::EventBase<glm::vec3> {
    public:
        const glm::vec3& Position() const { return Field1(); }
    };
    // Raised by the account rename dialog.
    class ChangeUserName : public Orvel::EventSystem::EventBase<> {};

    static constexpr float MaxComboTime = 12.0f;

    // The level builder's entry: the stages in play order (the list the game
    // manager also holds) and the arena holding their products.
    static std::shared_ptr<Game> Create(std::shared_ptr<std::vector<StageInfo>> stageInfos,
                                        std::shared_ptr<ProductArena> products);
    Game(Token, std::shared_ptr<std::vector<StageInfo>> stageInfos, std::shared_ptr<ProductArena> products);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;
    ~Game() override;

    GamePlay::Level* Level() const { return _level.get(); }
    GamePlay::Collector* Collector() const { return _collector.get(); }
    const GameStatistics& Statistics() const { return _statistics; }
    GameStatistics& MutableStatistics() { return _statistics; }
    ProductArena& Products() { return *_products; }
    const std::shared_ptr<std::vector<StageInfo>>& StageInfos() const { return _stageInfos; }
    // The current stage's row; null past the stages.
    const ::LevelData* LevelData() const;
    bool IsMoreStage() const { return _stageInfos->size() > 1; }
    int TotalProductCount() const;
    int MaxProductCount() const;
    int CompleteProductCount() const { return MaxProductCount() - TotalProductCount(); }
    float GetGameRemainingProgress() const;
    float GetGameCompleteProgress() const;
    float GetCurrentComboMaxTime() const;

    float Timer() const { return _timer; }
    int OriginalLevelID() const { return _originalLevelID; }
    int CurrentLevel() const { return _currentLevel; }
    int CurrentStage() const { return _currentStage; }
    float ComboTimer() const { return _comboTimer; }
    int ComboCount() const { return _comboCount; }
    int StarCount() const { return _starCount; }
    // Seconds of play: advances by every Update, timed level or not, and
    // never by added time. Prop cool-downs run on it.
    float PlayTime() const { return _playTime; }
    // The level was won. Final: nothing revives or resumes a won level.
    bool IsWon() const { return _isWon; }
    // Quit was called: the level was left. Later alerts of the level stop.
    bool IsLeft() const { return _isLeft; }

    // Writers for the gameplay core only.
    void SetTimer(float value) { _timer = value; }
    void SetOriginalLevelID(int value) { _originalLevelID = value; }
    void SetCurrentLevel(int value) { _currentLevel = value; }
    void SetCurrentStage(int value) { _currentStage = value; }
    void SetComboTimer(float value) { _comboTimer = value; }
    // A change restarts the window for the new count and is announced.
    void SetComboCount(int value);
    void SetStarCount(int value) { _starCount = value; }

    int GetFreePropCount(PropID id) const;
    // False (and no change) when the count would fall below 0.
    bool ChangeFreePropCount(PropID id, int delta);

    // Gameplay core only from here on.
    void CollectProduct(Product* product, bool useHint);
    void Update(float deltaTime);
    void Quit();
    void ChangeProduct(int starGroups);
    void ReturnCollectedProduct(int count);
    // The products the hint collects, appended to output in collect order;
    // the caller must collect every one. Always true.
    bool GetHintCollectProducts(std::vector<Product*>& output);

private:
    void CheckFinish(bool ignoreFull);
    void End(bool won);
    // The most frequent id of products (first seen wins a tie); 0 for none.
    int GetMaxCountProductId(const std::vector<Product*>& products, int& maxCount);

    std::shared_ptr<ProductArena> _products;  // first: freed after the boards and the tray
    std::unique_ptr<GamePlay::Level> _level;
    std::unique_ptr<GamePlay::Collector> _collector;
    float _timer = 0;
    int _originalLevelID = 0;
    int _currentLevel = 0;
    int _currentStage = 0;
    engine::OrderedMap<PropID, int> _freePropCount;
    float _comboTimer = 0;
    int _comboCount = 0;
    int _starCount = 0;
    float _playTime = 0;
    bool _isWon = false;
    bool _isLeft = false;
    GameStatistics _statistics;
    std::vector<Product*> _preCollectedProducts;
    std::vector<std::pair<int, int>> _productIDCounter;
    std::shared_ptr<std::vector<StageInfo>> _stageInfos;
};

}  // namespace Orvel::Tessarine::GamePlay
