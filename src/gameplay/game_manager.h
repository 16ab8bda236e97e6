// GameManager runs a level: it builds one from the level tables for the
// player's level number (authored LevelFixed rows, or loop levels: a stage
// set from LevelStage chosen by the loop schedule of LevelLoopStage and a
// generator seeded with the level number), loads its room, shelf models and
// views, advances the view tree and the running Game each frame, hands
// shelf taps to the model, slides the next stage's shelves in, and clears
// a level that ends.
//
//   GameManager* gm = GameManager::Instance();
//   gm->NewLevel([] { ... });          // energy checked; the callback runs before the build
//   gm->NextGame();                    // clears the level, builds the next one
//   std::shared_ptr<const LevelLoopStage> step;
//   auto set = gm->GetLoopLevel(level, step);   // null: none
//
// A level that cannot be built (no stage, no scene row or model, no
// difficulty row, a missing table, a stage without products) is abandoned:
// logged, the door taken away, the player back on the home layer, no Game.
// The loop index and the LevelData table are taken again after every
// configuration load (InitData, registered with the loader).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ordered_map.h"
#include "engine/core/routine.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/physics.h"
#include "engine/tween/tween.h"
#include "src/assets/asset_ref.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"
#include "src/gameplay/fixed_random.h"
#include "src/core/prop_id.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_loading.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/gameplay/views/game_view.h"
#include "src/ui/layer_manager.h"

namespace Orvel::Tessarine::GamePlay {

class GameManager : public Orvel::Singleton::MonoSingleton<GameManager>, public Orvel::EventSystem::IEventSender {
public:
    static constexpr const char* GamePlayLayerPath = "Prefabs/Scenes/GamePlayLayer";
    static constexpr float DefaultStageShelfSpace = 20.0f;
    static constexpr float StageSlideDuration = 1.0f;

    // One loop of the schedule: the steps that apply from LevelThreshold on.
    class LevelLoop {
    public:
        int LevelThreshold = 0;
        // Ordered by LoopOrder ascending.
        const std::vector<std::shared_ptr<const LevelLoopStage>>& Stages() const { return _stages; }
        std::vector<std::shared_ptr<const LevelLoopStage>>& MutableStages() { return _stages; }

    private:
        std::vector<std::shared_ptr<const LevelLoopStage>> _stages;
    };

    // ---- building a level ----
    // NewLevel with no callback; nothing is restored.
    void RestoreOrNewLevel(std::function<void()> callback = {});
    // With energy: the build starts and enterCallback runs in the same call,
    // before the level is built. Without: the get-energy box opens, and
    // gaining energy there builds the level and then runs enterCallback.
    // Refused (logged) while a build runs.
    void NewLevel(std::function<void()> enterCallback = {});
    // Starts the build without the energy test.
    void CreateLevel();
    // The whole build as a routine on the manager; a second one while one
    // runs is refused with a log line.
    engine::Routine CreateLevelAsync();
    // The stage list, models, stashes, level time and Game of a level.
    engine::Routine CreateGame(int level);
    // The common stash of one stage from its authored products, topped up
    // from its product sets.
    std::shared_ptr<StashBase> CreateStash(const std::shared_ptr<const ::LevelData>& levelData, int stageIndex);
    int StageInfosCount() const { return _stageInfos ? static_cast<int>(_stageInfos->size()) : 0; }
    bool Building() const { return _building; }

    // ---- run control ----
    void OnShelfClicked(const engine::RaycastHit& hit);
    void EndingGame();
    // The clearing routine alone.
    void ClearGame();
    void NextGame();
    void ReplayGame(bool manual);
    void ExitGame(bool manual);
    void ReturnToHome();
    void StopGame() { _playing = false; }
    void ChangePauseState(bool pause) { _pausing = pause; }
    // Back to playing after a revive: the HUD layer shown.
    bool IsInPayingEasyLevel() const;

    // ---- views ----
    void PrepareLoadLevel();
    engine::Routine LoadLevelAsync();
    void UnloadView();
    engine::Routine LoadNextStage(int beforeStageIndex, int nextStageIndex);

    // ---- read-outs ----
    // Null before the first level and after a build that failed.
    GamePlay::Game* Game() const { return _game.get(); }
    const std::shared_ptr<GamePlay::Game>& GameShared() const { return _game; }
    GamePlay::GameView* GameView() const { return _gameView.get(); }
    engine::Transform* RoomRoot() const { return _roomRoot.get(); }
    engine::Transform* ShelfRoot() const { return _shelfRoot.get(); }
    engine::Transform* CollectorRoot() const { return _collectorRoot.get(); }
    // The main camera of the level scene, made with the roots; a main
    // camera placed in the active scene (a test bench's) comes before it.
    engine::Camera* LevelCamera() const { return _levelCamera.get(); }
    // These read the running Game: 0 (none) with an error log when no level exists.
    int CurrentStage() const;
    int CurrentLevel() const;
    GamePlay::Collector* Collector() const;
    float Timer() const;
    int StarCount() const;
    bool Playing() const { return _playing; }
    bool Pausing() const { return _pausing; }
    bool IsNewLevel() const { return _isNewLevel; }
    float StageShelfSpace() const { return _stageShelfSpace; }
    void SetStageShelfSpace(float space) { _stageShelfSpace = space; }
    engine::GameObject* GameRoom() const { return _gameRoom.get(); }
    const std::shared_ptr<AssetRef>& AssetRoomRef() const { return _assetRoomRef; }
    const std::vector<std::shared_ptr<AssetRef>>& AssetShelfRefs() const { return _assetShelfRefs; }
    // Null after the clearing routine.
    const std::shared_ptr<std::vector<engine::Ref<engine::GameObject>>>& ShelfModels() const { return _shelfModels; }
    const std::shared_ptr<std::vector<StageInfo>>& StageInfos() const { return _stageInfos; }
    GameLoading* CurrentGameLoading() const { return _gameLoading.get(); }
    const std::shared_ptr<const LevelDataConfig>& LevelDataTable() const { return _levelDataConfig; }
    // The first-level tutorial writes it; while one is open (stage not
    // Close) the level does not advance.
    void SetGamePlayTutorial(engine::Component* tutorial, std::function<bool()> isOpen);

    // Run by the configuration loader after every load.
    void InitData();
    void RefreshLevelLoops();
    // The loop step of a level; null when the loop table is empty.
    std::shared_ptr<const LevelLoopStage> PickLoopStage(int level) const;
    // The step (through loopStage) and the stage set drawn for the level with
    // CreateLevelRandom(); null when there is no step or no set to draw.
    std::shared_ptr<const LevelStage> GetLoopLevel(int level, std::shared_ptr<const LevelLoopStage>& loopStage);

    // The generator of the level being built, one for the class.
    static FixedRandom& CreateLevelRandom();

    // Read-outs of the index.
    const engine::OrderedMap<int, std::vector<int>>& LevelLoopInStages() const { return _levelLoopInStages; }
    const std::vector<LevelLoop>& Loops() const { return _loops; }
    // The candidates of the last GetLoopLevel.
    const std::vector<int>& LevelIDsCache() const { return _levelIDsCache; }

protected:
    void Init() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine ClearRoutine();
    // A build that cannot go on: logged by the caller; the door goes, the
    // player is sent home, no Game is left.
    void AbortBuild();
    void StartBuild();
    // The steps of CreateGame; each failing one logs why.
    // The stages of the level: its fixed row, else a loop level's set
    // (loopStage then names the loop step).
    bool CreateStageList(int level, const LevelDataConfig& levelData, const LevelFixedConfig& fixed,
                         std::shared_ptr<const LevelLoopStage>& loopStage);
    // The room and one shelf model per stage, a frame apart; a failure sets _buildFailed.
    engine::Routine CreateSceneModels(int level, std::shared_ptr<const LevelSceneDataConfig> scenes);
    // Kept when it is the stage's room already.
    bool LoadRoom(int level, const LevelSceneData& scene);
    // Every stage's stash and the level time they make.
    bool CreateStageStashes(int level, const LevelLoopStage* loopStage, int& levelTime);
    void StartLevelGame(int level, int levelTime);
    void OnLevelStagePass(Game::LevelStagePass* e);
    bool HasGame(const char* property) const;
    // Sets the tray under the level's shelf sets and the camera so that
    // both fill the screen between the HUD's top bar and its prop buttons.
    void FrameLevel();

    std::shared_ptr<const LevelDataConfig> _levelDataConfig;
    std::vector<int> _createGameRandomProductIDCache;
    std::vector<int> _createGameProductIDCache;
    std::vector<Product*> _createGameProductCache;
    engine::OrderedMap<int, std::vector<int>> _levelLoopInStages;
    std::vector<LevelLoop> _loops;
    std::vector<int> _levelIDsCache;
    std::shared_ptr<GamePlay::Game> _game;
    std::shared_ptr<GamePlay::GameView> _gameView;
    engine::Ref<engine::Transform> _shelfRoot;
    engine::Ref<engine::Transform> _roomRoot;
    std::shared_ptr<AssetRef> _assetRoomRef;
    std::vector<std::shared_ptr<AssetRef>> _assetShelfRefs;
    engine::Ref<engine::GameObject> _gameRoom;
    std::shared_ptr<std::vector<engine::Ref<engine::GameObject>>> _shelfModels;
    std::shared_ptr<std::vector<StageInfo>> _stageInfos;
    float _stageShelfSpace = DefaultStageShelfSpace;
    // The shelf root's slide to the next stage; ending a level stops it.
    engine::Tween _stageSlide;
    engine::Ref<engine::Transform> _collectorRoot;
    engine::Ref<engine::Camera> _levelCamera;
    engine::Ref<Orvel::UI::Layer::LayerContent> _gamePlayLayer;
    bool _playing = false;
    bool _pausing = false;
    engine::Ref<engine::Component> _gamePlayTutorial;
    std::function<bool()> _tutorialOpen;
    Orvel::EventSystem::EventSubscriber _subscriber;
    engine::Ref<GameLoading> _gameLoading;
    bool _isNewLevel = false;

    // The products of the level being built, shared by its common stashes.
    std::shared_ptr<ProductArena> _createGameProducts;
    bool _building = false;
    bool _buildFailed = false;

    // ---- Props in a level, revive entry points, level end ----
    // (game_manager_props.cpp, game_manager_revive.cpp, game_manager_level_end.cpp)
public:
    // The running level as these rules see it: the run control hands over
    // each game it builds and drops it when a build is abandoned; the
    // playing flag is the run control's.
    void SetLevelGame(std::shared_ptr<GamePlay::Game> game);
    GamePlay::Game* LevelGame() const { return _levelGame.get(); }
    const std::shared_ptr<GamePlay::Game>& LevelGameHandle() const { return _levelGame; }
    bool LevelPlaying() const { return _playing; }
    void SetLevelPlaying(bool playing) { _playing = playing; }

    bool UseProp(PropID id, bool isFree);
    bool UseHintProp(bool free);
    bool UseBackProp(bool isFree);
    bool TryUseProp(PropID id, bool free);
    // Null when the dialog's template is missing.
    static IBuyPropDialog* BuyDialog(PropID id);
    static void CostProp(PropID id);
    static GiftTriggerType GetGiftTriggerType(PropID id);
    static REWARD_PLACE GetAdRewardPlace(PropID id);
    static bool IsPropItemUnlock(PropID id);
    void CheckPropUnlock();
    void AddFreeProp(PropID id, int count, GamePlay::AddFreeProp kind);
    void UpdatePropUsable(PropID id, bool usable);
    void UpdatePropsCouldBeUse();
    int GetPropNumberById(PropID id) const;
    static void ResetPropUseCounter();
    void ResetPropCD();
    // Play-time values (GamePlay::Game::PlayTime) from which each prop may be used again.
    const engine::OrderedMap<PropID, float>& PropsAvailableTimestamps() const { return _propsAvailableTimestamps; }
    const engine::OrderedMap<PropID, bool>& PropsUsable() const { return _propsUsable; }
    const std::vector<Product*>& TipPropProductList() const { return _tipPropProductList; }

    void GameContinue();
    void AddTime(float seconds);
    void CommonRevive(int starCount, int returnCollectedCount);
    void ReviveByGold(const ::Revive& revive);
    void ReviveByAd(const ::Revive& revive);
    void ReviveByProp(const ::Revive& revive, PropID propID, bool isAdRevive);

    // The level-end handler, subscribed at set-up: a win or a loss of the
    // running level.
    void OnLevelGameEnd(GamePlay::Game::GameEndResultEvent* e);
    void WinGame();
    void LoseGame(LoseReason reason);
    bool CanPopRateUs() const;

private:
    // The chain's steps after the rate-us box.
    void ResultChainAfterRateUs();
    // The game an alert set up for game still runs: not left, not replaced.
    bool IsCurrentGame(const std::weak_ptr<GamePlay::Game>& game) const;

    std::shared_ptr<GamePlay::Game> _levelGame;
    engine::OrderedMap<PropID, float> _propsAvailableTimestamps;
    engine::OrderedMap<PropID, bool> _propsUsable;
    std::vector<Product*> _tipPropProductList;
    // ---- end of props, revive, level end ----
};

}  // namespace Orvel::Tessarine::GamePlay
