// The run-control half of GameManager: set-up, the frame tick, taps, stage
// passes, the ending and clearing of a level, next, replay, exit and home,
// and the loading of the level's views.
#include "engine/core/game_object.h"
#include "engine/scene3d/camera.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/data/player_dates.h"
#include "src/economy/global.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/service/log_event.h"
#include "src/ui/audio_mgr.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

// Like the stash capacity below, this only sizes a cache up front; it does not limit what a level
// may hold.
constexpr size_t kRandomProductIdCapacity = 8;
constexpr size_t kStashCapacity = 300;

engine::Transform* MakeRoot(engine::GameObject* parent, const char* name) {
    return &engine::GameObject::Create(name, parent)->transform();
}

// The level's eye: in front of the shelves (their products face -z), a
// little from above. This is where it starts; FrameLevel moves it nearer or
// farther for each level's shelf sets.
constexpr glm::vec3 kCameraPosition{0.0f, 4.0f, -9.0f};
constexpr float kCameraPitch = 13.0f;  // degrees down: back rows show over the front ones
constexpr float kCameraFieldOfView = 60.0f;

// From height 4 and 9 units in front, 13 degrees down lowers the line of sight by about 2.1 units
// on its way to z = 0, so the view is centred there at a height of about 1.9.
engine::Camera* MakeCamera(engine::GameObject* parent) {
    engine::GameObject* eye = engine::GameObject::Create("Main Camera", parent);
    eye->transform().SetLocalPosition(kCameraPosition);
    eye->transform().SetLocalEulerAngles({kCameraPitch, 0.0f, 0.0f});
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->isMain = true;
    camera->fieldOfView = kCameraFieldOfView;
    return camera;
}

}  // namespace

// Has to run before a level is loaded: LoadLevelAsync relies on the roots made here, and the end
// of a level reaches the manager only through these subscriptions.
void GameManager::Init() {
    _createGameRandomProductIDCache.reserve(kRandomProductIdCapacity);
    _createGameProductIDCache.reserve(kStashCapacity);
    _createGameProductCache.reserve(kStashCapacity);
    // The main scene has no editor to set them: the manager's own children.
    _roomRoot = MakeRoot(gameObject(), "RoomRoot");
    _shelfRoot = MakeRoot(gameObject(), "ShelfRoot");
    _collectorRoot = MakeRoot(gameObject(), "CollectorRoot");
    _levelCamera = MakeCamera(gameObject());
    // Starts as an empty list; ClearRoutine empties it again between levels instead of replacing
    // it.
    _stageInfos = std::make_shared<std::vector<StageInfo>>();
    _subscriber.Subscribe<Game::GameEndResultEvent>([this](Game::GameEndResultEvent* e) { OnLevelGameEnd(e); });
    // The prop buttons follow the tray: back needs a product to give back.
    _subscriber.Subscribe<Collector::ProductCollectedEvent>(
        [this](Collector::ProductCollectedEvent*) { UpdatePropsCouldBeUse(); });
    _subscriber.Subscribe<Collector::ProductsDestroyedEvent>(
        [this](Collector::ProductsDestroyedEvent*) { UpdatePropsCouldBeUse(); });
    _subscriber.Subscribe<ShelfBase::ShelfPushedProductsFrontEvent>(
        [this](ShelfBase::ShelfPushedProductsFrontEvent*) { UpdatePropsCouldBeUse(); });
    _subscriber.Subscribe<Game::LevelStagePass>([this](Game::LevelStagePass* e) { OnLevelStagePass(e); });
}

void GameManager::OnDestroy() {
    MonoSingleton<GameManager>::OnDestroy();
    // The handlers capture this manager, so they are removed before the view is torn down and can
    // no longer be called during or after it.
    _subscriber.Dispose();
    if (_gameView) _gameView->Destroy();
    _gameView.reset();
}

void GameManager::SetGamePlayTutorial(engine::Component* tutorial, std::function<bool()> isOpen) {
    _gamePlayTutorial = tutorial;
    _tutorialOpen = std::move(isOpen);
}

// The view is updated even while the level is paused, lost or won, so its motion goes on. The
// level itself is ticked only when no tutorial is open, nothing is paused and play is on;
// otherwise its timer and the prop cool-downs stand still.
void GameManager::Update() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    if (_gameView) _gameView->Update(dt);
    if (_gamePlayTutorial && _tutorialOpen && _tutorialOpen()) return;
    if (_game && !_pausing && _playing) _game->Update(dt);
}

// Lets the accessors below answer with 0 or null and a log entry instead of reaching through a
// null game; the name passed in tells which one was asked.
bool GameManager::HasGame(const char* property) const {
    if (_game) return true;
    GameLog()->Error("GameManager.{0}: no level exists", property);
    return false;
}

int GameManager::CurrentStage() const { return HasGame("CurrentStage") ? _game->CurrentStage() : 0; }
int GameManager::CurrentLevel() const { return HasGame("CurrentLevel") ? _game->CurrentLevel() : 0; }
Collector* GameManager::Collector() const { return HasGame("Collector") ? _game->Collector() : nullptr; }
float GameManager::Timer() const { return HasGame("Timer") ? _game->Timer() : 0.0f; }
int GameManager::StarCount() const { return HasGame("StarCount") ? _game->StarCount() : 0; }

// Finds the tapped shelf by comparing the hit object with the scene object of each shelf view,
// then passes the slot on to the shelf model. Taps are ignored during stage changes and pauses.
void GameManager::OnShelfClicked(const engine::RaycastHit& hit) {
    if (!_game || !_gameView || !_playing || _pausing) return;
    engine::BoxCollider* collider = hit.collider.get();
    if (!collider) return;
    engine::GameObject* target = collider->gameObject();
    GamePlay::LevelView* levelView = _gameView->LevelView();
    if (!target || !levelView) return;
    for (const std::shared_ptr<ShelfView>& view : levelView->ShelfViews()) {
        if (view->SceneObject() != target) continue;
        const int index = view->GetIndexByWorldPosition(hit.point);
        // -1 means the point belongs to no slot; the tap is then dropped, and the search still
        // ends because the shelf was found.
        if (index != -1 && view->Shelf()) view->Shelf()->HitIndex(index);
        return;
    }
}

void GameManager::OnLevelStagePass(Game::LevelStagePass* e) {
    // Passing the last stage loads nothing. With 3 stages, passing index 0 or 1 starts the next
    // one and index 2 does not.
    if (e->BeforeStageIndex() < StageInfosCount() - 1)
        StartRoutine(LoadNextStage(e->BeforeStageIndex(), e->CurrentStageIndex()));
}

// ---- ending ----------------------------------------------------------------

void GameManager::EndingGame() {
    _playing = false;
    if (DB::Tmp) DB::Tmp->PlayingLevel(false);
    // Must come before ClearGame, which starts a routine of its own that would otherwise be
    // stopped here. It also ends a LoadNextStage that is still waiting and would later switch play
    // back on.
    StopAllRoutines();
    // A slide under way would carry the next level's shelves off screen.
    _stageSlide.Kill(false);
    ClearGame();
    if (_gamePlayTutorial) _gamePlayTutorial.reset();
    DispatcherMgr::Emit("GamePlay_GameEnded");
    // Comes last, so listeners of the event above run before the game is told to quit.
    if (_game) _game->Quit();
}

void GameManager::ClearGame() { StartRoutine(ClearRoutine()); }

engine::Routine GameManager::ClearRoutine() {
    UnloadView();
    // Empties the shared list in place, so whoever else holds this list sees no stages either.
    if (_stageInfos) _stageInfos->clear();
    if (_shelfModels)
        for (const engine::Ref<engine::GameObject>& model : *_shelfModels)
            if (engine::GameObject* go = model.get()) engine::Destroy(go);
    _shelfModels.reset();
    co_await engine::WaitForFixedUpdate{};
    if (AudioMgr* audio = AudioMgr::I()) audio->StopMusic();
}

// Unlike ReplayGame and ExitGame, this leaves the victory streak and the fail count as they are.
void GameManager::NextGame() {
    EndingGame();
    StartBuild();
}

// Giving up a level counts as a failure: the streak is reset and the fail count raised before the
// level is built again. Only a replay chosen by hand is reported to the difficulty manager.
void GameManager::ReplayGame(bool manual) {
    if (DB::Track) DB::Track->ConsecutiveVictory(0);
    engine::Service<IVictoriesActivityMgr>::Get().SetData(false);
    if (manual) DynamicDifficultyManager::Instance().OnReplayGameOrBackHome();
    if (DB::User) DB::User->LevelFailCount(DB::User->LevelFailCount() + 1);
    EndingGame();
    StartBuild();
    _pausing = false;
    if (AudioMgr* audio = AudioMgr::I()) audio->ResumeMusic();
}

// Same bookkeeping as ReplayGame, but it ends at home. ReturnToHome on its own touches neither the
// streak nor the fail count.
void GameManager::ExitGame(bool manual) {
    if (DB::Track) DB::Track->ConsecutiveVictory(0);
    if (DB::User) DB::User->LevelFailCount(DB::User->LevelFailCount() + 1);
    engine::Service<IVictoriesActivityMgr>::Get().SetData(false);
    if (manual) DynamicDifficultyManager::Instance().OnReplayGameOrBackHome();
    ReturnToHome();
}

void GameManager::ReturnToHome() {
    EndingGame();
    auto* layers = Orvel::UI::Layer::LayerManager::Instance();
    layers->SetLayerVisible(1, false);
    layers->SetLayerVisible(0, true);
}

// Both ends of the paying user's range are included, and the configured minimum cuts it from
// below: with a minimum of 20 and a range of 15 to 25, levels 20 to 25 qualify. Without a config
// the minimum is 0 and the range alone decides.
bool GameManager::IsInPayingEasyLevel() const {
    if (!DB::User) return false;
    const int level = DB::User->GetCurrentLevel();
    std::shared_ptr<const LevelDataConst> c = ConfigManager::Instance().GetConfig<LevelDataConst>();
    const int minLevel = c ? c->PayingUsersEasyLevelMinLevel : 0;
    return level >= minLevel && level >= DB::User->PayingUserEasyLevelStart() &&
           level <= DB::User->PayingUserEasyLevelEnd();
}

// ---- views -----------------------------------------------------------------

void GameManager::PrepareLoadLevel() {
    // Stays off until LoadLevelAsync has finished, so neither ticks nor taps reach a half-built
    // level.
    _playing = false;
    engine::Service<IPlayerDates>::Get().CheckLoginDate();
    DynamicDifficultyManager::Instance().CheckLoginTimestamp();
    auto* layers = Orvel::UI::Layer::LayerManager::Instance();
    // The HUD is loaded once and reused for later levels. It is switched off while its layer is
    // shown, and LoadLevelAsync switches it on when the shelves are ready.
    if (!_gamePlayLayer) _gamePlayLayer = layers->LoadContent(1, GamePlayLayerPath);
    if (Orvel::UI::Layer::LayerContent* hud = _gamePlayLayer.get()) hud->gameObject()->SetActive(false);
    layers->SetLayerVisible(0, false);
    layers->SetLayerVisible(1, true);
}

engine::Routine GameManager::LoadLevelAsync() {
    UnloadView();
    // A local owner keeps the game alive across the wait below, even if the member is replaced
    // meanwhile.
    std::shared_ptr<GamePlay::Game> game = _game;
    // The first entry of both lists is used further down without another check.
    if (!game || !_shelfModels || _shelfModels->empty() || !_stageInfos || _stageInfos->empty()) {
        GameLog()->Error("LoadLevelAsync: no level was built; nothing to show");
        co_return;
    }
    // Has to precede FillAllShelves, because Level picks its shelves by the game's current stage.
    game->SetCurrentStage(0);
    game->Level()->FillAllShelves();
    if (engine::Transform* root = _shelfRoot.get()) {
        // LoadNextStage moves this root sideways for later stages, so a level that ended on stage
        // 2 would otherwise leave the new first stage off centre.
        glm::vec3 p = root->localPosition();
        p.x = 0;
        root->SetLocalPosition(p);
    }
    if (engine::GameObject* first = (*_shelfModels)[0].get()) first->SetActive(true);
    ViewBase::SetRoutineRunner(this);
    _gameView = std::make_shared<GamePlay::GameView>(game);
    // Keeps the view alive until its loading is done, even if UnloadView drops the member during
    // the wait.
    const std::shared_ptr<GamePlay::GameView> view = _gameView;
    engine::Routine load = view->Load((*_stageInfos)[0].Shelves, _collectorRoot);
    co_await std::move(load);
    FrameLevel();
    ResetPropCD();
    UpdatePropsCouldBeUse();
    Global::ResetInGameInterstitialCD();
    if (Orvel::UI::Layer::LayerContent* hud = _gamePlayLayer.get()) hud->gameObject()->SetActive(true);
    _pausing = false;
    // Set only after the view, the camera and the props are ready, since it opens the level to
    // ticks and taps.
    _playing = true;
    if (AudioMgr* audio = AudioMgr::I()) audio->PlayMusic("game_bgm");
}

void GameManager::UnloadView() {
    if (!_gameView) return;
    // The member is emptied before Destroy runs, so a nested call finds no view and returns.
    const std::shared_ptr<GamePlay::GameView> view = std::move(_gameView);
    _gameView.reset();
    view->Destroy();
}

// Runs the change in fixed order: stop play, wait, slide with both shelf sets visible, hide the
// old set, fill and load the new one, resume play. Time does not run for the player during it.
engine::Routine GameManager::LoadNextStage(int beforeStageIndex, int nextStageIndex) {
    std::shared_ptr<GamePlay::Game> game = _game;
    if (!game) co_return;
    LogEvent::I().Level_generate(game->TotalProductCount(), !_isNewLevel);
    _playing = false;
    co_await engine::WaitForSeconds{0.5f};
    if (engine::Transform* root = _shelfRoot.get()) {
        glm::vec3 end = root->localPosition();
        // An absolute position, not a step: with a spacing of 12, stage 1 ends at 12 and stage 2
        // at 24, so no error adds up over the stages.
        end.x = _stageShelfSpace * static_cast<float>(nextStageIndex);
        // Eased at both ends, so the shelves leave and arrive without a jolt.
        _stageSlide = engine::Tween::LocalMove(root, end, StageSlideDuration).SetEase(engine::Ease::InOutSine);
    }
    // A second owner of the list, because ClearRoutine may drop the member during the waits;
    // single models can still be gone, which the lambda answers with null.
    const std::shared_ptr<std::vector<engine::Ref<engine::GameObject>>> models = _shelfModels;
    const auto model = [&models](int i) -> engine::GameObject* {
        if (!models || i < 0 || static_cast<size_t>(i) >= models->size()) return nullptr;
        return (*models)[static_cast<size_t>(i)].get();
    };
    if (engine::GameObject* next = model(nextStageIndex)) next->SetActive(true);
    co_await engine::WaitForSeconds{StageSlideDuration};
    // Only after the slide time, as the old shelves must stay visible while they leave.
    if (engine::GameObject* before = model(beforeStageIndex)) before->SetActive(false);
    game->Level()->FillAllShelves();
    std::shared_ptr<GamePlay::GameView> view = _gameView;
    if (view && view->LevelView() && _stageInfos && static_cast<size_t>(nextStageIndex) < _stageInfos->size()) {
        // Keeps the level view alive while its shelves load, should the game view be unloaded in
        // between.
        const std::shared_ptr<ViewBase> levelView = view->LevelView()->shared_from_this();
        engine::Routine load = view->LevelView()->Load((*_stageInfos)[static_cast<size_t>(nextStageIndex)].Shelves);
        co_await std::move(load);
    }
    _playing = true;
    co_await engine::NextFrame{};
}

}  // namespace Orvel::Tessarine::GamePlay
