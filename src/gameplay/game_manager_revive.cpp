// The revive entry points the failure dialog calls on a lost level: resume
// play, add time, and change the board (products back from the tray, star
// products, fresh prop counters and cool-downs). A won level is final:
// nothing here resumes or changes it, and the late board change of a hint
// revive does nothing once its game was left or replaced.
#include <memory>

#include "src/config/config_consts.h"
#include "src/core/time_manager.h"
#include "src/gameplay/config_or_defaults.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/ui/layer_manager.h"

namespace Orvel::Tessarine::GamePlay {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;

void GameManager::GameContinue() {
    if (!_levelGame || _levelGame->IsWon()) return;
    if (auto* layers = Orvel::UI::Layer::LayerManager::Existing()) layers->SetLayerVisible(1, true);
    _playing = true;
}

void GameManager::AddTime(float seconds) {
    if (!_levelGame || _levelGame->IsWon()) return;
    _levelGame->SetTimer(_levelGame->Timer() + seconds);
    if (_levelGame->Timer() > 0 && !_playing) GameContinue();
}

void GameManager::CommonRevive(int starCount, int returnCollectedCount) {
    if (!_levelGame || _levelGame->IsWon()) return;
    std::shared_ptr<GamePlay::Game> game = _levelGame;
    game->ReturnCollectedProduct(returnCollectedCount);
    game->ChangeProduct(starCount);
    ResetPropUseCounter();
    ResetPropCD();
}

void GameManager::ReviveByGold(const ::Revive& revive) {
    if (!_levelGame) return;
    ++_levelGame->MutableStatistics()._reviveCount;
    std::shared_ptr<const LevelDataConst> levels = ConstOrDefaults<LevelDataConst>();
    CommonRevive(revive.ReviveReplaceExist == 1 ? levels->GoldReviveReplaceModelNum : 0,
                 levels->ReviveReturnProductCount);
}

void GameManager::ReviveByAd(const ::Revive& revive) {
    if (!_levelGame) return;
    ++_levelGame->MutableStatistics()._reviveByAdCount;
    std::shared_ptr<const LevelDataConst> levels = ConstOrDefaults<LevelDataConst>();
    CommonRevive(revive.ReviveReplaceExist == 1 ? levels->AdReviveReplaceModelNum : 0,
                 levels->ReviveReturnProductCount);
}

void GameManager::ReviveByProp(const ::Revive& revive, PropID propID, bool isAdRevive) {
    if (!_levelGame) return;
    std::shared_ptr<GamePlay::Game> game = _levelGame;
    if (isAdRevive) {
        ++game->MutableStatistics()._reviveByAdCount;
    } else {
        ++game->MutableStatistics()._reviveCount;
    }
    std::shared_ptr<const LevelDataConst> levels = ConstOrDefaults<LevelDataConst>();
    int starCount = 0;
    if (revive.ReviveReplaceExist == 1)
        starCount = isAdRevive ? levels->AdReviveReplaceModelNum : levels->GoldReviveReplaceModelNum;

    if (propID != PropID::Hint) {
        CommonRevive(starCount, levels->BackReviveModelNum);
        return;
    }
    if (starCount > 0) EventDispatcher::DispatchEvent(game.get(), Witness<GameReviveEvent>::_, true);
    for (int i = 0; i < levels->HintReviveModelNum; ++i) {
        if (_playing) UseHintProp(true);
    }
    std::weak_ptr<GamePlay::Game> bound = game;
    Orvel::Time::TimeManager::Instance()->SetupAlert(1.0f, this, [this, bound, starCount] {
        if (IsCurrentGame(bound)) CommonRevive(starCount, 0);
    });
}

bool GameManager::IsCurrentGame(const std::weak_ptr<GamePlay::Game>& game) const {
    std::shared_ptr<GamePlay::Game> locked = game.lock();
    return locked && locked == _levelGame && !locked->IsLeft();
}

}  // namespace Orvel::Tessarine::GamePlay
