// The level model's side of the analytics: LevelAnalytics sends the model's
// stage-clear event through the analytics facade, and GameLevelFacts answers
// the facade's questions about the running level from a Game. The game
// manager, which owns the running level, installs the facts when it builds
// a level; the start-up installs LevelAnalytics:
//
//   engine::Service<ILevelAnalytics>::Install(std::make_shared<LevelAnalytics>());
//   engine::Service<ILevelFacts>::Install(std::make_shared<GameLevelFacts>(game));
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/gameplay/game.h"
#include "src/gameplay/neighbours.h"
#include "src/service/log_event_neighbours.h"

namespace Orvel::Tessarine::GamePlay {

class LevelAnalytics final : public ILevelAnalytics {
public:
    void Level_Victory(bool isAll) override;
};

// Reads a Game while it exists; afterwards answers as if no level ran.
class GameLevelFacts final : public ILevelFacts {
public:
    explicit GameLevelFacts(std::weak_ptr<const Game> game) : _game(std::move(game)) {}

    bool HasGame() const override { return !_game.expired(); }
    int LevelDataId() const override;
    int LevelSceneId() const override;
    int CurrentStage() const override;
    bool IsMoreStage() const override;
    int TotalProductCount() const override;
    bool AnyHiddenShelf() const override;
    bool AnySingleShelf() const override;
    float Timer() const override;

private:
    std::weak_ptr<const Game> _game;
};

}  // namespace Orvel::Tessarine::GamePlay
