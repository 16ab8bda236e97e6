// What the analytics facade reads of modules above it or not built yet, in
// the narrowest form: the running level, dynamic difficulty, the gold-block
// activity, the home background, how the application was opened, and the
// UI layers. Each is an interface held by the engine's service slots with a
// default of the least behaviour (no level running, no difficulty row, no
// golden blocks, no background name, opened from the launcher, no layer
// shown); the owning module installs the real one:
//
//   engine::Service<ILevelFacts>::Install(std::make_shared<GameLevelFacts>(game));
//   engine::Service<IDifficultyFacts>::Get().IsLoginFix();
#pragma once

#include <optional>
#include <string>

#include "engine/core/service.h"

// The running level (the game manager's current game): its current stage's
// level row, stage index, boards and timer.
class ILevelFacts {
public:
    virtual ~ILevelFacts() = default;
    // False when no level exists; the rest then answer 0 and false.
    virtual bool HasGame() const { return false; }
    // Id and SceneId of the current stage's level row.
    virtual int LevelDataId() const { return 0; }
    virtual int LevelSceneId() const { return 0; }
    // 0 = the first stage.
    virtual int CurrentStage() const { return 0; }
    virtual bool IsMoreStage() const { return false; }
    // Products still on the level's shelves.
    virtual int TotalProductCount() const { return 0; }
    virtual bool AnyHiddenShelf() const { return false; }
    virtual bool AnySingleShelf() const { return false; }
    // Remaining time in seconds.
    virtual float Timer() const { return 0; }
    // The dynamic stash's pop weights ("double|single|new"), or none when the
    // level's stash is not the dynamic one.
    virtual std::optional<std::string> StashWeights(bool /*singlePush*/) const { return std::nullopt; }
};

// The dynamic-difficulty manager's current row and login fix.
class IDifficultyFacts {
public:
    virtual ~IDifficultyFacts() = default;
    virtual bool HasDifficultyRow() const { return false; }
    // LevelIndex and Id of the current row.
    virtual int LevelIndex() const { return 0; }
    virtual int DifficultyId() const { return 0; }
    virtual bool IsLoginFix() const { return false; }
    // The login analytics hands over the whole days since the last start
    // (only counts above 0). Kept here until the manager takes it.
    virtual void SetLoginFixDay(int days) { loginFixDay_ = days; }
    int LoginFixDay() const { return loginFixDay_; }

private:
    int loginFixDay_ = 0;
};

// The gold-block activity's golden blocks of the running level.
class IGoldBlockFacts {
public:
    virtual ~IGoldBlockFacts() = default;
    virtual int AllGoldBlockCount() const { return 0; }
    virtual int CollectCount() const { return 0; }
};

// The home background controller's current picture.
class IHomeBackgroundFacts {
public:
    virtual ~IHomeBackgroundFacts() = default;
    // Asset name of the current background sprite; empty before one is chosen.
    virtual std::string MainSceneSkinName() const { return {}; }
};

// How this run of the application was entered (local notifications).
class ILaunchFacts {
public:
    virtual ~ILaunchFacts() = default;
    virtual bool OpenedByNotification() const { return false; }
    // The id of the notification that opened it, when known.
    virtual std::optional<int> NotificationId() const { return std::nullopt; }
};

// The numbered UI layers (0 home, 1 level HUD, 3 pop-ups).
class IScreenFacts {
public:
    virtual ~IScreenFacts() = default;
    // The layer exists, its root is shown and it holds a content.
    virtual bool IsLayerVisible(int /*layer*/) const { return false; }
    // The object name of the layer's current content; empty when none.
    virtual std::string CurrentContentName(int /*layer*/) const { return {}; }
};
