#include "src/gameplay/level_analytics.h"

#include "src/service/log_event.h"

namespace Orvel::Tessarine::GamePlay {

void LevelAnalytics::Level_Victory(bool isAll) { LogEvent::I().Level_Victory(isAll); }

int GameLevelFacts::LevelDataId() const {
    auto game = _game.lock();
    const ::LevelData* row = game ? game->LevelData() : nullptr;
    return row ? row->Id : 0;
}

int GameLevelFacts::LevelSceneId() const {
    auto game = _game.lock();
    const ::LevelData* row = game ? game->LevelData() : nullptr;
    return row ? row->SceneId : 0;
}

int GameLevelFacts::CurrentStage() const {
    auto game = _game.lock();
    return game ? game->CurrentStage() : 0;
}

bool GameLevelFacts::IsMoreStage() const {
    auto game = _game.lock();
    return game && game->IsMoreStage();
}

int GameLevelFacts::TotalProductCount() const {
    auto game = _game.lock();
    return game ? game->TotalProductCount() : 0;
}

bool GameLevelFacts::AnyHiddenShelf() const {
    auto game = _game.lock();
    return game && game->Level() && game->Level()->AnyHiddenShelf();
}

bool GameLevelFacts::AnySingleShelf() const {
    auto game = _game.lock();
    if (!game || !game->Level()) return false;
    for (const ShelfBase* shelf : game->Level()->Shelves())
        if (shelf->Type() == ShelfType::Single) return true;
    return false;
}

float GameLevelFacts::Timer() const {
    auto game = _game.lock();
    return game ? game->Timer() : 0;
}

}  // namespace Orvel::Tessarine::GamePlay
