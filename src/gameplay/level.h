// The stages of a level and their boards. StageInfo is what the level
// builder assembles for one stage (its level row, its stash, its shelf place
// holders in order); Level turns every stage into model shelves when the
// Game is made, answers for the stage being played (Game::CurrentStage),
// fills a stage's boards, reacts to each collect (push, refill, reveal) and
// tells whether the stage is finished.
//
// A stage's shelf list is one shelf per place holder, in order, then a
// no-push shelf; a shelf's Index is its position in that list.
//
//   game->Level()->FillAllShelves();           // when the boards have loaded
//   for (ShelfBase* s : game->Level()->Shelves()) ...
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "src/core/event_system.h"
#include "src/gameplay/neighbours.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/special_shelves.h"
#include "src/gameplay/stash.h"

namespace Orvel::Tessarine::GamePlay {

class Game;

struct StageInfo {
    std::shared_ptr<const ::LevelData> LevelData;
    std::shared_ptr<StashBase> Stash;  // every stage needs one
    std::vector<engine::Ref<ShelfPlaceHolder>> Shelves;  // sorted by Order
};

class Level : public Orvel::EventSystem::IEventSender {
public:
    // Called by the Game constructor only.
    Level(GamePlay::Game* game, std::shared_ptr<std::vector<StageInfo>> stageInfos);
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() override;

    // The current stage's shelves, no-push shelf last (empty past the stages).
    const std::vector<ShelfBase*>& Shelves() const;
    GamePlay::NoPushShelf* NoPushShelf() const;
    // The current stage's stash; null past the stages or for a stage without one.
    StashBase* Stash() const;
    GamePlay::Game* Game() const { return _game; }
    // Some shelf of the current stage is of a moving kind.
    bool AnyMovingShelf() const;
    bool AnyHiddenShelf() const;

    // Gameplay core only.
    bool IsFinished() const;
    // Front rows of every shelf first, then the back rows.
    void FillAllShelves();
    void OnProductCollected(Product* product, float remainingProgress);
    // The stage a shelf of this level belongs to, or -1.
    int StageIndexOf(const ShelfBase* shelf) const;

private:
    struct StageShelves {
        std::vector<std::unique_ptr<ShelfBase>> owned;
        std::vector<ShelfBase*> list;
        GamePlay::NoPushShelf* noPush = nullptr;
    };
    const StageShelves* Current() const;
    void BuildStage(int k);

    std::vector<StageShelves> _allShelves;  // by stage index
    std::shared_ptr<std::vector<StageInfo>> _stageInfos;
    GamePlay::Game* _game;
};

}  // namespace Orvel::Tessarine::GamePlay
