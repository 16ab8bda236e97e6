// The level builder's half of GameManager: entering a level, the creation
// routine, the stage list, models, stashes and level time.
#include <algorithm>

#include "engine/bundle/node_tree.h"
#include "engine/core/template.h"
#include "src/config/config_manager.h"
#include "src/data/db.h"
#include "src/data/player_dates.h"
#include "src/core/util_list.h"
#include "src/economy/energy_box.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/economy/product_unlock_manager.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/dynamic_stash.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_analytics.h"
#include "src/gameplay/level_events.h"
#include "src/service/log_event.h"
#include "src/economy/notice_http_mgr.h"
#include "src/ui/scene_mgr.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

// Clears the build flag however the creation routine ends: at its end,
// refused never, or when EndingGame stops it and its frame goes.
struct BuildFlag {
    explicit BuildFlag(bool& flag) : _flag(flag) { _flag = true; }
    ~BuildFlag() { _flag = false; }
    // A copy would clear the flag a second time, when it goes out of scope, perhaps while the
    // build is still running.
    BuildFlag(const BuildFlag&) = delete;
    BuildFlag& operator=(const BuildFlag&) = delete;
    bool& _flag;
};

}  // namespace

engine::Routine IApplicationLoaderSteps::InitUserlabel() { co_await engine::NextFrame{}; }

engine::Routine IApplicationLoaderSteps::PostProcessData() { co_await engine::NextFrame{}; }

void GameManager::RestoreOrNewLevel(std::function<void()> /*callback*/) { NewLevel(); }

// Refuses while a build runs, starts one at once if there is energy, and otherwise leaves the
// start to the energy box's callback. enterCallback follows the start of the build and does not
// wait for its end; the level is finished some frames later.
void GameManager::NewLevel(std::function<void()> enterCallback) {
    if (_building) {
        GameLog()->Error("NewLevel: a level is being built; the new level is refused");
        return;
    }
    if (engine::Service<IEnergyManager>::Get().HasEnergy()) {
        StartBuild();
        if (enterCallback) enterCallback();
        return;
    }
    EnergyBox* box = SceneMgr::AddNode<EnergyBox>(EnergyBox::TemplatePath, 3);
    if (!box) {
        GameLog()->Error("NewLevel: the get-energy box {0} is missing", EnergyBox::TemplatePath);
        return;
    }
    // The box may answer after this manager is gone, so the lambda holds a Ref and tests it
    // instead of capturing a bare this.
    engine::Ref<GameManager> self(this);
    box->CallBack = [self, enterCallback] {
        GameManager* gm = self.get();
        if (!gm) return;
        gm->CreateLevel();
        if (enterCallback) enterCallback();
    };
}

void GameManager::CreateLevel() { StartBuild(); }

void GameManager::StartBuild() { StartRoutine(CreateLevelAsync()); }

// Runs the whole build across many frames: config reload if needed, CreateGame, views, then the
// door. Both ways into a build, NewLevel and the energy box's callback, end up here, so the test
// for a running build is made here as well.
engine::Routine GameManager::CreateLevelAsync() {
    if (_building) {
        GameLog()->Error("CreateLevelAsync: a level is being built; the new build is refused");
        co_return;
    }
    // Taken after the test above on purpose. If it came first, the destructor of a refused call
    // would clear the flag of the build still running. It lives until the routine's end, so
    // NewLevel stays refused while the door opens too.
    BuildFlag flag(_building);
    _gameLoading = SceneMgr::AddNode<GameLoading>(GameLoading::TemplatePath, 4);
    if (Global::NeedReloadConfig()) {
        engine::Routine labels = engine::Service<IApplicationLoaderSteps>::Get().InitUserlabel();
        co_await std::move(labels);
        engine::Routine load = ConfigManager::Instance().LoadConfigs();
        co_await std::move(load);
        engine::Routine post = engine::Service<IApplicationLoaderSteps>::Get().PostProcessData();
        co_await std::move(post);
        engine::Service<IPlayerDates>::Get().UpdatePlayerDate();
    } else {
        co_await engine::WaitForSeconds{0.3f};
    }
    // From here on the routine uses DB::User without further tests, so a null one has to end the
    // build at this point.
    if (!DB::User) {
        GameLog()->Error("CreateLevelAsync: the player records are not open; no level is built");
        AbortBuild();
        co_return;
    }
    ResetPropUseCounter();
    const int level = DB::User->GetCurrentLevel();
    // Must be read before the record is raised further down. With a record of 11, level 12 is new
    // (11 < 12); once the record is 12, the same level counts as a replay.
    _isNewLevel = DB::User->MaxChallengedLevel() < level;
    // Awaited routines hand back no result here, so CreateGame and CreateSceneModels report
    // failure through this field. It is cleared before each build so that an earlier failure does
    // not end this one.
    _buildFailed = false;
    engine::Routine create = CreateGame(level);
    co_await std::move(create);
    if (_buildFailed || !_game) {
        AbortBuild();
        co_return;
    }
    // Raised only after CreateGame has succeeded. CreateStageStashes compares the same record with
    // the level to tell a first try from a retry, and a failed build must leave the level counted
    // as not yet tried.
    DB::User->UpdateMaxChallengedLevel(level);
    LogEvent::I().Level_Start(!_isNewLevel);
    LogEvent::I().AF_Level(_game->CurrentLevel());
    PrepareLoadLevel();
    engine::Routine views = LoadLevelAsync();
    co_await std::move(views);
    NoticeHttpMgr::Instance()->GetNotice();
    CheckPropUnlock();
    // Sent once the views are loaded but before the door opens. LevelDoorOpenEndEvent follows
    // about 1.1 seconds later with a door (0.1 + 1.0), or 1.0 second later without one.
    Orvel::EventSystem::EventDispatcher::DispatchEvent(this, Orvel::EventSystem::Witness<GameLoadedEvent>::_);
    LogEvent::I().Level_generate(_game->TotalProductCount(), !_isNewLevel);
    if (_gameLoading) {
        co_await engine::WaitForSeconds{0.1f};
        // Fetched again because the door node may have been destroyed during the wait.
        if (GameLoading* door = _gameLoading.get()) door->OpenTheDoor();
        co_await engine::WaitForSeconds{1.0f};
    } else {
        co_await engine::WaitForSeconds{1.0f};
    }
    Orvel::EventSystem::EventDispatcher::DispatchEvent(this, Orvel::EventSystem::Witness<LevelDoorOpenEndEvent>::_,
                                                       _isNewLevel);
}

// Undoes a build that stopped at any stage, so each step copes with things that were never made.
// Models are destroyed before the assets they came from are released. The room is left alone: the
// next LoadRoom keeps or replaces it.
void GameManager::AbortBuild() {
    if (GameLoading* door = _gameLoading.get()) door->Close();
    _gameLoading.reset();
    if (_shelfModels)
        for (const engine::Ref<engine::GameObject>& model : *_shelfModels)
            if (engine::GameObject* go = model.get()) engine::Destroy(go);
    _shelfModels.reset();
    for (const std::shared_ptr<AssetRef>& ref : _assetShelfRefs)
        if (ref) ref->Release();
    _assetShelfRefs.clear();
    // A fresh empty list, not null, so the field can still be dereferenced.
    _stageInfos = std::make_shared<std::vector<StageInfo>>();
    _game.reset();
    SetLevelGame(nullptr);
    _playing = false;
    auto* layers = Orvel::UI::Layer::LayerManager::Instance();
    layers->SetLayerVisible(1, false);
    layers->SetLayerVisible(0, true);
    GameLog()->Error("CreateLevelAsync: the level could not be built; back to the home screen");
}

// The order matters: the stage list supplies the rows that the models and stashes are built from,
// and both write their results back into the same _stageInfos entries. StartLevelGame then hands
// the finished list to Game.
engine::Routine GameManager::CreateGame(int level) {
    const ConfigManager& configs = ConfigManager::Instance();
    if (!_levelDataConfig) _levelDataConfig = configs.GetConfig<LevelDataConfig>();
    const std::shared_ptr<const LevelDataConfig> levelData = _levelDataConfig;
    const std::shared_ptr<const LevelFixedConfig> fixed = configs.GetConfig<LevelFixedConfig>();
    const std::shared_ptr<const LevelSceneDataConfig> scenes = configs.GetConfig<LevelSceneDataConfig>();
    if (!levelData || !fixed || !scenes) {
        GameLog()->Error("CreateGame: level {0}: a level table is not loaded (LevelData {1}, LevelFixed {2}, "
                         "LevelSceneData {3})",
                         level, levelData ? "loaded" : "missing", fixed ? "loaded" : "missing",
                         scenes ? "loaded" : "missing");
        _buildFailed = true;
        co_return;
    }
    // Stays null for a level with a fixed row. CreateStageStashes then uses 0 for both difficulty
    // corrections.
    std::shared_ptr<const LevelLoopStage> loopStage;
    if (!CreateStageList(level, *levelData, *fixed, loopStage)) {
        _buildFailed = true;
        co_return;
    }
    engine::Routine models = CreateSceneModels(level, scenes);
    co_await std::move(models);
    if (_buildFailed) co_return;
    int levelTime = 0;
    if (!CreateStageStashes(level, loopStage.get(), levelTime)) {
        _buildFailed = true;
        co_return;
    }
    co_await engine::NextFrame{};
    StartLevelGame(level, levelTime);
}

// Starts a new stage list and product arena for the level. An id without a LevelData row is logged
// and skipped, so the level gets shorter; with ids 5, 6, 7 and no row for 6, stage 0 is 5 and
// stage 1 is 7. The result is false only when no stage is left.
bool GameManager::CreateStageList(int level, const LevelDataConfig& levelData, const LevelFixedConfig& fixed,
                                  std::shared_ptr<const LevelLoopStage>& loopStage) {
    std::vector<std::shared_ptr<const ::LevelData>> rows;
    std::vector<bool> goldenStages;
    _stageInfos = std::make_shared<std::vector<StageInfo>>();
    // CreateStash fills stashes with raw Product pointers from this arena, so it has to live as
    // long as they are used. StartLevelGame passes it to Game along with the stages.
    _createGameProducts = std::make_shared<ProductArena>();
    bool goldOpen = false;
    auto addStage = [&](int id, const char* missing) {
        std::shared_ptr<const ::LevelData> row = levelData.GetRowData(id);
        if (!row) {
            GameLog()->Info(missing, level, id);
            return;
        }
        rows.push_back(row);
        StageInfo stage;
        stage.LevelData = row;
        _stageInfos->push_back(std::move(stage));
    };
    // Levels past the authored ones are loop levels: no fixed row is no fault.
    const auto fixedRow = fixed.Rows().find(level);
    if (fixedRow != fixed.Rows().end()) {
        const std::shared_ptr<const LevelFixed>& row = fixedRow->second;
        for (int id : row->LevelIds) addStage(id, " levelFixed id:{0},levelData not have level id:{1}");
        for (int flag : row->GoldProductStage) {
            goldenStages.push_back(flag == 1);
            // One flag of 1 is enough to open gold for the level: flags 0, 1, 0 give goldOpen true
            // and mark the second entry alone. A loop level takes goldOpen from GoldProductExist
            // instead.
            goldOpen = goldOpen || flag == 1;
        }
    } else {
        CreateLevelRandom() = FixedRandom(level);
        if (std::shared_ptr<const LevelStage> set = GetLoopLevel(level, loopStage)) {
            for (int id : set->LevelIds) addStage(id, "levelID:{0}, levelData not have level id:{1}");
            for (int flag : set->GoldProductStage) goldenStages.push_back(flag == 1);
        }
        goldOpen = loopStage && loopStage->GoldProductExist == 1;
    }
    // Has to come before the stashes are made, because CreateStash asks this service whether a
    // product may be gold.
    engine::Service<IGoldProductManager>::Get().SetGoldProductExist(rows, goldOpen, goldenStages);
    if (_stageInfos->empty()) {
        GameLog()->Error("not have stageInfos");
        return false;
    }
    return true;
}

// Builds one inactive shelf model per stage, a frame apart. The scene table comes in by value so
// that the routine's own frame keeps it alive across the waits.
engine::Routine GameManager::CreateSceneModels(int level, std::shared_ptr<const LevelSceneDataConfig> scenes) {
    for (const std::shared_ptr<AssetRef>& ref : _assetShelfRefs)
        if (ref) ref->Release();
    _assetShelfRefs.clear();
    _shelfModels = std::make_shared<std::vector<engine::Ref<engine::GameObject>>>();
    // Local owners of both lists: they stay valid through the frame waits even if the fields are
    // reset or replaced meanwhile.
    const std::shared_ptr<std::vector<StageInfo>> stages = _stageInfos;
    const std::shared_ptr<std::vector<engine::Ref<engine::GameObject>>> models = _shelfModels;
    for (size_t i = 0; i < stages->size(); ++i) {
        const std::shared_ptr<const ::LevelData> row = (*stages)[i].LevelData;
        const std::shared_ptr<const LevelSceneData> scene = scenes->GetRowData(row->SceneId);
        // The room is required of stage 0 alone, since that is the one stage whose room gets
        // loaded.
        if (!scene || !scene->ShelfRes || (i == 0 && !scene->RoomRes)) {
            GameLog()->Error("CreateGame: level {0} stage {1}: scene {2} has no row, or no shelf or room model", level,
                             i, row->SceneId);
            _buildFailed = true;
            co_return;
        }
        if (i == 0 && !LoadRoom(level, *scene)) {
            _buildFailed = true;
            co_return;
        }
        // Recorded before the load is checked, so AbortBuild also releases the reference of a
        // model that failed to load.
        _assetShelfRefs.push_back(scene->ShelfRes);
        const engine::bundle::Asset* asset = scene->ShelfRes->Load<engine::bundle::AssetType::Template>();
        if (!asset) {
            GameLog()->Error("CreateGame: level {0} stage {1}: the shelf model {2} is missing", level, i,
                             scene->ShelfRes->AssetName());
            _buildFailed = true;
            co_return;
        }
        engine::Transform* shelfRoot = _shelfRoot.get();
        engine::GameObject* model = engine::Instantiate(asset->tmpl, shelfRoot ? shelfRoot->gameObject() : nullptr);
        model->SetActive(false);
        glm::vec3 p = model->transform().localPosition();
        // Stages stand side by side towards negative x. With a spacing of 10, stages 0, 1 and 2
        // are shifted by 0, -10 and -20.
        p.x -= _stageShelfSpace * static_cast<float>(i);
        model->transform().SetLocalPosition(p);
        models->push_back(engine::Ref<engine::GameObject>(model));
        co_await engine::NextFrame{};
        // The model may have been destroyed during the frame wait, so the bare pointer from before
        // it must not be used. Index i fits because each pass that gets this far has added exactly
        // one model.
        engine::GameObject* live = (*models)[i].get();
        if (!live) {
            GameLog()->Error("CreateGame: level {0} stage {1}: the shelf model went away", level, i);
            _buildFailed = true;
            co_return;
        }
        std::vector<ShelfPlaceHolder*> found = live->GetComponentsInChildren<ShelfPlaceHolder>(true);
        // A stable sort keeps placeholders of equal Order in the sequence they were found, so
        // shelf numbering does not vary between builds.
        std::stable_sort(found.begin(), found.end(),
                         [](const ShelfPlaceHolder* a, const ShelfPlaceHolder* b) { return a->Order() < b->Order(); });
        (*stages)[i].Shelves.clear();
        for (ShelfPlaceHolder* h : found) (*stages)[i].Shelves.emplace_back(h);
        if ((*stages)[i].Shelves.empty()) {
            GameLog()->Error("CreateGame: level {0} stage {1}: the shelf model {2} has no shelf placeholder", level, i,
                             scene->ShelfRes->AssetName());
            _buildFailed = true;
            co_return;
        }
    }
}

// Keeps the present room when it is still alive and comes from the same asset. Otherwise the old
// room is destroyed, its reference released and the new one loaded. The caller has already checked
// that RoomRes is not null.
bool GameManager::LoadRoom(int level, const LevelSceneData& scene) {
    if (_assetRoomRef && (_assetRoomRef->AssetName() != scene.RoomRes->AssetName() || !_gameRoom)) {
        if (engine::GameObject* room = _gameRoom.get()) engine::Destroy(room);
        _gameRoom.reset();
        _assetRoomRef->Release();
        _assetRoomRef.reset();
    }
    if (_gameRoom) return true;
    const engine::bundle::Asset* asset = scene.RoomRes->Load<engine::bundle::AssetType::Template>();
    // Stored even if the load failed. The next call then finds a reference without a room and
    // releases it.
    _assetRoomRef = scene.RoomRes;
    if (!asset) {
        GameLog()->Error("CreateGame: level {0}: the room model {1} is missing", level, scene.RoomRes->AssetName());
        return false;
    }
    engine::Transform* roomRoot = _roomRoot.get();
    _gameRoom = engine::Instantiate(asset->tmpl, roomRoot ? roomRoot->gameObject() : nullptr);
    return true;
}

// Gives every stage its stash and works out the level time, either from the dynamic difficulty or
// from the LevelData rows. Returns false if a stage has no difficulty row or ends up without
// products.
bool GameManager::CreateStageStashes(int level, const LevelLoopStage* loopStage, int& levelTime) {
    std::vector<StageInfo>& stages = *_stageInfos;
    levelTime = 0;
    DynamicDifficultyManager& ddm = DynamicDifficultyManager::Instance();
    if (ddm.IsDynamicDifficultyControl()) {
        // The player's difficulty moves on the first try at a level; a retry finds the record
        // already raised and leaves it as it is.
        if (DB::User && DB::User->MaxChallengedLevel() < level)
            ddm.DifficultyLevelChange(loopStage ? loopStage->DifficultyCorrection : 0);
        int groupTotal = 0;
        int groupDuration = 0;
        // A different field from the DifficultyCorrection used above: that one goes into the
        // one-time change, this one into the difficulty lookup of each stage.
        const int fix = loopStage ? loopStage->DifficultCorrected : 0;
        for (size_t i = 0; i < stages.size(); ++i) {
            StageInfo& stage = stages[i];
            const bool firstOfSeveral = i == 0 && stages.size() > 1;
            std::shared_ptr<const ::DifficultyLevel> difficulty =
                ddm.InitLevelDifficulty(fix, stage.LevelData->TotalProductCount, firstOfSeveral);
            if (!difficulty) {
                GameLog()->Error("load dynamic difficulty err ,difficultyLevel {0} GetFixedDifficultyLevel{1}",
                                 DB::User ? DB::User->DifficultyLevel() : 0, ddm.GetFixedDifficultyLevel(i == 0));
                return false;
            }
            // The first of several stages does not set the duration, and each later one overwrites
            // it, so the last stage decides. With durations 8, 5, 4 and 60 products in all, the
            // time is 60 * 4 = 240. A single stage uses its own.
            if (!firstOfSeveral) groupDuration = difficulty->GroupDuration;
            stage.Stash = DynamicStash::Create(stage.LevelData, difficulty, static_cast<int>(i));
            groupTotal += stage.LevelData->TotalProductCount;
        }
        levelTime = groupTotal * groupDuration;
    } else {
        for (size_t i = 0; i < stages.size(); ++i) {
            StageInfo& stage = stages[i];
            levelTime += stage.LevelData->Time;
            stage.Stash = CreateStash(stage.LevelData, static_cast<int>(i));
        }
    }
    // Checked for both branches: a stash can come out empty when, for example, none of its product
    // ids has a row.
    for (size_t i = 0; i < stages.size(); ++i) {
        const StageInfo& stage = stages[i];
        if (!stage.Stash || stage.Stash->Count() <= 0) {
            GameLog()->Error("CreateGame: level {0} stage {1} (LevelData {2}) has no products", level, i,
                             stage.LevelData->Id);
            return false;
        }
    }
    return true;
}

void GameManager::StartLevelGame(int level, int levelTime) {
    std::shared_ptr<GamePlay::Game> game = Game::Create(_stageInfos, _createGameProducts);
    game->SetCurrentLevel(level);
    game->SetTimer(static_cast<float>(levelTime));
    // Index 0 exists because CreateStageList refuses a level without stages.
    game->SetOriginalLevelID((*_stageInfos)[0].LevelData->Id);
    _game = game;
    SetLevelGame(game);
    // The service gets a weak pointer, so it does not keep the Game alive once its owners drop it.
    engine::Service<ILevelFacts>::Install(std::make_shared<GameLevelFacts>(std::weak_ptr<const GamePlay::Game>(_game)));
}

// Collects product ids, first the listed ones and then draws from the sets, and makes three
// products of each. With a total of 10 and A x2, B x3 listed, 5 ids are missing; a set drawn as D,
// C, D is repeated to D, C, D, D, C, giving 10 ids and 30 products.
std::shared_ptr<StashBase> GameManager::CreateStash(const std::shared_ptr<const ::LevelData>& levelData,
                                                    int stageIndex) {
    _createGameRandomProductIDCache.clear();
    _createGameProductIDCache.clear();
    _createGameProductCache.clear();
    if (!_createGameProducts) _createGameProducts = std::make_shared<ProductArena>();
    if (!levelData) return std::make_shared<CommonStash>(std::vector<Product*>());
    const ConfigManager& configs = ConfigManager::Instance();

    for (const auto& [id, count] : levelData->Products)
        for (int k = 0; k < count; ++k) _createGameProductIDCache.push_back(id);

    // Zero or less means the listed products already reach the total. They are all kept, even
    // beyond it: 12 listed against a total of 10 stay 12.
    const int shortfall = levelData->TotalProductCount - static_cast<int>(_createGameProductIDCache.size());
    if (shortfall > 0) {
        const std::shared_ptr<const ProductSetConfig> sets = configs.GetConfig<ProductSetConfig>();
        for (const auto& [setId, draws] : levelData->ProductSets) {
            std::shared_ptr<const ProductSet> set = sets ? sets->GetRowData(setId) : nullptr;
            if (!set) continue;
            std::vector<int> kept = ProductUnlockManager::Instance().CheckProductIdsUnlock(set->Products);
            // A set with nothing unlocked adds no ids, and skipping it also avoids a modulo by
            // zero below.
            if (kept.empty()) continue;
            ListExt::Shuffle(kept);
            for (int j = 0; j < draws; ++j) _createGameRandomProductIDCache.push_back(kept[static_cast<size_t>(j) % kept.size()]);
        }
        // If no set yielded an id, the stash stays short of its total; the test also guards the
        // modulo by drawn.
        if (!_createGameRandomProductIDCache.empty()) {
            const size_t drawn = _createGameRandomProductIDCache.size();
            for (int j = 0; j < shortfall; ++j)
                _createGameProductIDCache.push_back(_createGameRandomProductIDCache[static_cast<size_t>(j) % drawn]);
        }
    }

    const std::shared_ptr<const ProductDataConfig> products = configs.GetConfig<ProductDataConfig>();
    IGoldProductManager& gold = engine::Service<IGoldProductManager>::Get();
    const int total = static_cast<int>(_createGameProductIDCache.size());
    // Counted from 1 so that total - position is the number of ids still to come: 9 for the first
    // of 10, 0 for the last.
    for (int position = 1; position <= total; ++position) {
        const int id = _createGameProductIDCache[static_cast<size_t>(position - 1)];
        std::shared_ptr<const ::ProductData> row = products ? products->GetRowData(id) : nullptr;
        if (!row) continue;
        bool golden = false;
        if (row->GoldChangeToggle == 1) golden = gold.CanCreateGoldProduct(total - position, false, stageIndex);
        // The gold decision is made once per id, so the three products of a group are all gold or
        // all plain.
        for (int k = 0; k < 3; ++k) {
            Product* p = _createGameProducts->Create(row, golden ? ProductExtra::Gold : ProductExtra::None);
            if (golden) gold.AddGoldProduct(p);
            _createGameProductCache.push_back(p);
        }
    }
    auto stash = std::make_shared<CommonStash>(_createGameProductCache);
    _createGameRandomProductIDCache.clear();
    _createGameProductIDCache.clear();
    _createGameProductCache.clear();
    return stash;
}

}  // namespace Orvel::Tessarine::GamePlay
