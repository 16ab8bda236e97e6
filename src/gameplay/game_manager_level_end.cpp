// The end of a level: a win stores progress and stars and, on real-time
// alerts, turns the time left into stars on the HUD and opens the result
// chain (rate-us box, pig bank or product unlocks, victory dialog); a loss
// opens the failure dialog. The alerts belong to their game: once it was
// left or replaced they do nothing.
#include <cmath>
#include <memory>

#include "src/config/cf_const.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/storage_mgr.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_events.h"
#include "src/service/log_event.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"

namespace Orvel::Tessarine::GamePlay {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;

namespace {

constexpr float kTimeToStarDelay = 1.0f;
// Counted from the win like kTimeToStarDelay, so the stars get about 1.3 seconds (2.3 - 1.0) on
// the HUD before the result chain hides it. A value below the other delay would hide the HUD
// before the star event is sent.
constexpr float kResultChainDelay = 2.3f;

void HideHud() {
    if (auto* layers = Orvel::UI::Layer::LayerManager::Existing()) layers->SetLayerVisible(1, false);
}

void OpenVictoryDialog() {
    if (!SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(kVictoryDialogPath, 3))
        GameLog()->Error("WinGame: no dialog at {0}", std::string(kVictoryDialogPath));
}

// Whole stars for the seconds left; none for no time left or a divisor
// that is not positive.
int TimeStars(float secondsLeft) {
    const int perStar = cf_const::winLeftTimeExchangeOneStar;
    // Catches a zero divisor before the division below, whose infinite result could not be cast to
    // int.
    if (perStar <= 0) {
        GameLog()->Error("WinGame: winLeftTimeExchangeOneStar is {0}, no stars for the time left", perStar);
        return 0;
    }
    // Without this, floor would turn a slightly negative time into -1 and take a star away.
    if (secondsLeft <= 0) return 0;
    // With 10 seconds per star, 47.5 seconds left give floor(4.75) = 4 stars; the remainder is
    // dropped.
    return static_cast<int>(std::floor(secondsLeft / static_cast<float>(perStar)));
}

}  // namespace

// IsCurrentGame compares against this pointer, so storing another game here also silences the
// callbacks still pending for the former one.
void GameManager::SetLevelGame(std::shared_ptr<GamePlay::Game> game) { _levelGame = std::move(game); }

void GameManager::OnLevelGameEnd(GamePlay::Game::GameEndResultEvent* e) {
    if (!_levelGame) return;
    if (e->Won()) {
        WinGame();
    } else {
        // A full tray decides the reason even if the time ran out as well; any other loss counts
        // as TimeOut.
        LoseGame(_levelGame->Collector()->Full() ? LoseReason::CollectorFulled : LoseReason::TimeOut);
    }
}

void GameManager::WinGame() {
    if (!_levelGame) {
        GameLog()->Error("WinGame: no level is running");
        return;
    }
    // Holds the game for the whole method, whatever the services called below do to _levelGame.
    std::shared_ptr<GamePlay::Game> game = _levelGame;
    _playing = false;
    DB::User->LevelFailCount(0);
    engine::Service<IGiftManager>::Get().ResetConsecutiveFailInfo();

    // Kept apart from the total because the HUD event needs both: with 20 stars collected and 4
    // from time, the game's count becomes 24 and the event carries 24 and 4.
    const int timeStars = TimeStars(game->Timer());
    game->SetStarCount(game->StarCount() + timeStars);
    engine::Service<IVictoriesActivityMgr>::Get().SetData(true);

    // Only the first pass of a level pays. With MaxPassedLevel at 11, winning level 12 stores 12
    // and credits the stars; winning 12 again skips the whole block, while the victory streak and
    // the log below still run.
    if (DB::User->MaxPassedLevel() < game->CurrentLevel()) {
        // Raised before the result chain starts, since CanPopRateUs reads this value.
        DB::User->MaxPassedLevel(game->CurrentLevel());
        DynamicDifficultyManager::Instance().OnPassLevel(game->Timer());
        DB::User->SumStar(DB::User->SumStar() + game->StarCount());
        DB::Bag->Modify(PropID::Star, game->StarCount(), RewardPlaceEnumName(RewardPlaceEnum::Game), true, "");
        DB::User->AddMonthIssueSumStar(game->StarCount());
        engine::Service<IRankManager>::Get().UploadStarRank();
        engine::Service<IStarActivityManager>::Get().AddPoint(game->StarCount());
    }
    DB::Track->ConsecutiveVictory(DB::Track->ConsecutiveVictory() + 1);
    LogEvent::I().Level_Victory(true);

    // Weak, so a pending alert does not keep a game alive that was left in the meantime.
    std::weak_ptr<GamePlay::Game> bound = game;
    // The total and the time are copied now, so the event one second later reports the values of
    // the moment of the win.
    const int stars = game->StarCount();
    const float secondsLeft = game->Timer();
    Orvel::Time::TimeManager* alerts = Orvel::Time::TimeManager::Instance();
    alerts->SetupAlert(kTimeToStarDelay, this, [this, bound, stars, timeStars, secondsLeft] {
        if (IsCurrentGame(bound))
            DispatcherMgr::Emit("GamePlay_GameWinLeftTimeExchangeToStar", stars, timeStars, secondsLeft);
    });
    // Continues in one of two ways: straight into ResultChainAfterRateUs, or through the rate-us
    // box, whose close callback resumes it. A box that cannot be loaded is skipped so that the
    // player still reaches the result dialogs.
    alerts->SetupAlert(kResultChainDelay, this, [this, bound] {
        if (!IsCurrentGame(bound)) return;
        HideHud();
        if (!CanPopRateUs()) {
            ResultChainAfterRateUs();
            return;
        }
        auto* box = SceneMgr::AddNode<IRateUsBox>(kRateUsBoxPath, 3);
        if (!box) {
            GameLog()->Error("WinGame: no box at {0}", std::string(kRateUsBoxPath));
            ResultChainAfterRateUs();
            return;
        }
        // The box can stay open for any length of time, so the game is checked again when it
        // closes.
        box->CloseCall = [this, bound] {
            if (IsCurrentGame(bound)) ResultChainAfterRateUs();
        };
    });

    engine::Service<IBackgroundController>::Get().UpdateBackground();
    engine::Service<IBattlePassManager>::Get().AddKey();
    GameLog()->Info("Win");
}

// At most one dialog comes out of this. The product unlock is tried only while the pig bank is
// locked; the victory dialog follows when the unlock has nothing to show or the pig bank dialog
// fails to load.
void GameManager::ResultChainAfterRateUs() {
    IPigBankManager& pigBank = engine::Service<IPigBankManager>::Get();
    if (pigBank.IsUnlock()) {
        if (auto* dialog = SceneMgr::AddNode<IEndPigBankDialog>(kEndPigBankDialogPath, 3)) {
            dialog->Show(pigBank.PigAddGold());
            return;
        }
        GameLog()->Error("WinGame: no dialog at {0}", std::string(kEndPigBankDialogPath));
    } else if (engine::Service<IProductUnlockProgressDialog>::Get().TryShow()) {
        return;
    }
    OpenVictoryDialog();
}

void GameManager::LoseGame(LoseReason reason) {
    if (!_levelGame) {
        GameLog()->Error("LoseGame: no level is running");
        return;
    }
    std::shared_ptr<GamePlay::Game> game = _levelGame;
    _playing = false;
    EventDispatcher::DispatchEvent(game.get(), Witness<GameLoseEvent>::_);
    // True tells the difficulty manager that the time was used up, false that the level was lost
    // with time remaining.
    DynamicDifficultyManager::Instance().OnLevelFailed(game->Timer() <= 0);
    HideHud();
    engine::Service<IGiftManager>::Get().AddConsecutiveFailCount();
    // Zero when the tray is full, and otherwise the number of places that were still open; it is
    // only logged.
    const int freeSlots = Collector::Capacity - static_cast<int>(game->Collector()->Products().size());
    LogEvent::I().Level_Fail(freeSlots, reason == LoseReason::TimeOut);
    if (!SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(kFailureDialogPath, 3))
        GameLog()->Error("LoseGame: no dialog at {0}", std::string(kFailureDialogPath));
    GameLog()->Info("Lose {0}", std::string(reason == LoseReason::CollectorFulled ? "CollectorFulled" : "TimeOut"));
}

// Equality makes the box possible only while the highest passed level is exactly unlockRateUsLv.
// One level further it no longer appears, even if the player never rated.
bool GameManager::CanPopRateUs() const {
    if (StorageMgr::GetBool("RateUs_IsRate", false)) return false;
    return DB::User->MaxPassedLevel() == cf_const::unlockRateUsLv;
}

}  // namespace Orvel::Tessarine::GamePlay
