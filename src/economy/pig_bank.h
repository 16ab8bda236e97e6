// The pig bank: every won level drops gold into it up to a ceiling, and
// once it holds its minimum the player can buy its content. Each purchase
// moves one step up the ladder of the "GoldPigBankData" rows.
//
// PigBankManager keeps the rules and the state (DataCenter.Other's
// PigBankGold and PigBankBuyCount). A bank purchase pays out NowGold, then
// empties the bank and steps the ladder in the grant itself, whether or not
// its dialog is open. The ladder walks down from the buy count to the
// nearest row; below the smallest row it takes the smallest; an empty table
// leaves the bank locked.
//
//   if (PigBankManager::Instance().IsUnlock()) ...
//   SceneMgr::AddTopNode<PigBankDialog>(PigBankDialog::TemplatePath);
//
// PigBankDialog: the purchase dialog of the home page. EndPigBankDialog:
// the gold falling in after a win, then the product-unlock progress or the
// victory dialog. PigBankGetGoldAnimation: 2 s after a purchase, then the
// sign-in invitation. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"
#include "src/economy/economy_services.h"
#include "src/economy/store_ref.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

class PigBankManager : public Orvel::Singleton::Singleton<PigBankManager> {
public:
    void InitData();
    void UpdatePigBackData();
    int NowGold() const;
    std::shared_ptr<StoreInfo> GetNowPigBankStoreInfo() const;
    int UpdatePigBankGold(int num);
    void UpdatePigBankBuyCount();
    bool IsUnlock() const;
    bool IsCanBuy() const { return NowGold() >= _mixGoldReward; }
    bool IsFull() const { return NowGold() >= _maxGoldReward; }
    // A ladder row was picked.
    bool HasLadder() const { return _goldPigBankData != nullptr; }
    // The bank's purchase: NowGold into the bag, the bank emptied and one
    // step up the ladder, then the gold animation.
    void GrantPurchase(const std::string& dillId);

    int PigAddGold() const { return _pigAddGold; }
    int MixGoldReward() const { return _mixGoldReward; }
    int MaxGoldReward() const { return _maxGoldReward; }
    std::shared_ptr<const GoldPigBankData> CurrentRow() const { return _goldPigBankData; }

    // value / MaxGoldReward, 0 without a ceiling.
    float FillOf(int value) const;

private:
    std::shared_ptr<const PigConst> _pigConst;
    std::shared_ptr<const GoldPigBankData> _goldPigBankData;
    int _maxBuyCount = 0;
    int _pigAddGold = 0;
    int _mixGoldReward = 0;
    int _maxGoldReward = 0;
};

// The level's face of the manager.
class PigBankService final : public IPigBankManager {
public:
    bool IsUnlock() const override { return PigBankManager::Instance().IsUnlock(); }
    int PigAddGold() const override { return PigBankManager::Instance().PigAddGold(); }
};

class PigBankDialog : public DialogShow {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GoldPig/PigBankDialog";

    engine::Ref<engine::Text> mixGoldRewardText, maxGoldRewardText, contentText, nowGoldText;
    engine::Ref<engine::Image> goldProgressImage;
    engine::Ref<MButton> okButton;
    engine::Ref<engine::GameObject> minReward, objFullHint;
    int nowGold = 0;
    int _mixGoldReward = 0;
    int _maxGoldReward = 0;
    std::shared_ptr<StoreInfo> _goldPigStoreInfo;

    void InitData();
    void UpdateGold();
    void OnOkButtonClick(MButton* button);
    void iAPBuySuc(const StoreInfo& info);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::string _contentFormat;
};

class EndPigBankDialog : public DialogBase, public IEndPigBankDialog {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/GoldPig/EndPigBankDialog";
    static constexpr const char* VictoryDialogPath = "Prefabs/UI/Victory/VictoryDialog";

    engine::Ref<engine::Text> addPigGoldText;
    engine::Ref<engine::GameObject> TextObj, FullGoldObj;
    engine::Ref<engine::Image> progressPigImage;
    engine::Ref<engine::SkeletonAnimation> spineAnim;
    int addGold = 0;
    int nowPigGold = 0;
    int endPigGold = 0;
    bool isInit = false;

    void Show(int addGoldCount) override;
    void PigOut();

protected:
    void OnShown() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Run();
    void OnOutComplete(const std::string& clip);
    bool _shown = false;
    bool _started = false;
    bool _running = false;
    float _elapsed = 0;
};

class PigBankGetGoldAnimation : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/PigBankGetGoldAnimation";
    static constexpr float kSeconds = 2.0f;
    int _timeIndex = 0;

protected:
    void Awake() override;
    void OnDestroy() override;
};
