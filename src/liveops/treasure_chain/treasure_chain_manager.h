// TreasureChainManager: the treasure chain, a run of stages per issue
// ("TreasureChain" rows 1..treasureChainAllStageCount) that the player
// claims strictly in order, some free, some sold through the shop. Issues
// follow the shared schedule rule from the cf_const keys; only a greater
// issue resets the record (DB::TreasureChain), so a clock moved back keeps
// the claims. Once every stage is claimed the chain counts as closed until
// the next issue.
//
//   TreasureChainManager& chain = TreasureChainManager::Instance();
//   if (chain.CheckIsOpening()) chain.TryBuyTreasureOnIndex(chain.HasReceivedCount() + 1);
//
// A claim, free or bought (the shop's grant hook calls ReceivedIndexReward),
// grants the stage's RewardContent through the rewards dialog, sends
// "Endless_Treasure_Reward" and raises "GetTreasureChainRewardCallBack",
// which moves the dialog's cards on. Main thread only.
#pragma once

#include <memory>

#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/core/time_utils.h"

class TreasureChainManager : public Orvel::Singleton::Singleton<TreasureChainManager> {
public:
    static constexpr const char* DialogPath = "Prefabs/LittleBattlePass/TreasureChainDialog";
    static constexpr const char* RewardSign = "TreasureChainReward";

    // The start is read once, when the manager is made.
    TreasureChainManager();

    bool CheckIsOpening();
    float GetRemainingTime();
    // Queues the dialog at the back of the home's pop-ups once per issue.
    bool TryPopupTreasureChainDialog();
    void OpenTreasureWindow();
    int HasReceivedCount() const;
    int LastTimeIssues() const;
    int ContinuedTime() const;
    int CoolDownTimeTime() const;
    int AllStageCount() const;
    // The stage's row; null (logged) when there is none.
    std::shared_ptr<const TreasureChain> GetCurrentTreasureInfoByIndex(int index) const;
    void StartNewIssues();
    // Claims stage index when it is the next one: a free one at once, a
    // paid one by starting its purchase.
    void TryBuyTreasureOnIndex(int index);
    void ChangeHasReceivedIndexToNext();
    // A completed purchase of a treasure-chain product: the next stage.
    void ReceivedIndexReward();

    const Orvel::Time::DateTime& TreasureStartTime() const { return _treasureStartTime; }

private:
    // Moves to the next stage and gives what it holds.
    void ClaimNext(bool isFree);
    static void OpenQueuedWindow();

    Orvel::Time::DateTime _treasureStartTime;
};
