// What the home screen uses of the modules that are not built yet: the
// battle pass, the star league, the winning streak, the gold block, the
// treasure chain and the team lives request. Each is an
// engine service slot whose default does the least a missing module can
// do: nothing runs, nothing is queued, its entrance stays hidden. The
// module that builds the real one installs it from src/app/services.cpp:
//
//   engine::Service<IHomeBattlePass>::Get().TrySetNewIssue();
//   if (engine::Service<IHomeVictories>::Get().JudgeAutoEject() == 2) ...
//
// A queued opener that a module pushes itself (its own dialog) is pushed
// by that module's Check... call; the home page pushes the openers it owns.
#pragma once

#include <functional>
#include <string>

#include "engine/core/service.h"

// The battle pass's home side: the new issue, its guide, its dialog.
class IHomeBattlePass {
public:
    virtual ~IHomeBattlePass() = default;
    // The module exists: its entrance shows.
    virtual bool Available() const { return false; }
    // True when a new issue was started just now.
    virtual bool TrySetNewIssue() { return false; }
    virtual bool IsCanGuide() const { return false; }
    // The guide is running (its next stage is the free reward).
    virtual bool isInGuid() const { return false; }
    virtual void SetGuideStageGetFreeReward() {}
    // The entrance's own refresh, and the guide's first step on it.
    virtual void UpdateInfo() {}
    virtual void StartBattlePassGuid() {}
    // Queues the pass dialog at the back when the pass level rose.
    virtual void CheckOpenBattlePass() {}
    virtual std::string BattlePassDialogPath() const { return "Prefabs/UI/Activity/BattlePass/BattlePassDialog"; }
};

// The star league's home side.
class IHomeStarActivity {
public:
    virtual ~IHomeStarActivity() = default;
    // May queue the settlement box at the back.
    virtual void RefreshActivity(bool /*isHome*/) {}
    // Queues the activation box at the front when open, not joined and not
    // yet shown by itself.
    virtual void CheckIsOpenStarActivityView() {}
    virtual bool IsActivityOpen(bool /*isHome*/) const { return false; }
    // The debug tools' league commands: ask the service for that many
    // opponent names, start a fresh issue, and the opponents' own steps.
    virtual void ApplyRandomName(int /*count*/) {}
    virtual void StartNewIssues() {}
    virtual void AddAIPoint(int /*point*/) {}
    virtual void ClearPlayer() {}
    virtual void SpawnPlayer() {}
};

// The winning streak's home side: the judgement and its entrance.
class IHomeVictories {
public:
    virtual ~IHomeVictories() = default;
    // 1 before the start (pre-start window not shown), 2 running (started
    // window not shown), 3 a reached chest not received, 0 nothing.
    virtual int JudgeAutoEject() const { return 0; }
    virtual void Init() {}
    virtual void EnterActivityStartNoticeDialog() {}
    virtual void EnterActivityDialog() {}
};

// The gold-block activity's home side: its progress bar and first box.
class IHomeGoldBlock {
public:
    virtual ~IHomeGoldBlock() = default;
    virtual bool CheckGoldBlockActivityIsOpening() const { return false; }
    // Gold blocks were collected in the last level.
    virtual bool HasCollectAnimation() const { return false; }
    // True once; marks the record when asked.
    virtual bool IsFirstOpenActivity() { return false; }
    // Plays the bar's collect animation, then runs done.
    virtual void PlayProgressAnimation(std::function<void()> done) {
        if (done) done();
    }
};

// The treasure chain's home side.
class IHomeTreasureChain {
public:
    virtual ~IHomeTreasureChain() = default;
    virtual bool CheckIsOpening() const { return false; }
    virtual void TryPopupTreasureChainDialog() {}
};

// The team lives the get-energy page shows, asked for when the home page
// first starts. Without the team client nothing is sent.
class IHomeTeamLives {
public:
    virtual ~IHomeTeamLives() = default;
    virtual void GetEnergy(const std::string& /*key*/) {}
};
