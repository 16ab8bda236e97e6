// The rewards dialog "Prefabs/RewardsDialog": the granted items in up to
// nine cells, after a chest opening for the chest kinds, with a plain
// receive button or an ad button that doubles the rewards. Opened through
// Global::CreateRewardDialog, which grants silently first; the dialog
// announces the bag changes when the player takes the rewards, so the
// counters on screen move only then.
//
//   Global::CreateRewardDialog("0:50|2:1", "FreeGold", [](bool byAd) { ... }, RewardType::None, "",
//                              REWARD_PLACE::None);
//
// A chest template that cannot be loaded goes straight to the cells and the
// buttons, so the player can always leave.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/economy/economy_services.h"
#include "src/economy/reward_manager.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"

// Rows of item id and count.
using RewardGrid = std::vector<std::pair<int, int>>;

class RewardItem : public engine::Component {
public:
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Text> valueTex;
    engine::Ref<engine::GameObject> vipIcon;

    // isLight changes nothing.
    void Init(bool isVipReward, int propId, int value, bool isLight);
};

class RewardsDialog : public Orvel::UI::Layer::LayerContent {
public:
    static constexpr const char* TemplatePath = "Prefabs/RewardsDialog";
    static constexpr int kCells = 9;

    struct rewInfo {
        bool isVipReward = false;
        int propId = 0;
        int value = 0;
    };

    engine::Ref<engine::GameObject> allItem, allPos;
    std::vector<engine::Ref<RewardItem>> allItems;
    engine::Ref<MButton> adBtn, receiveBtn, adRecriveBtn;
    engine::Ref<engine::GameObject> _propRoot, _propTitle, _propChestRoot, _title;
    std::function<void(bool)> cback;
    float itemWidth = 83;
    float _itemMoveTime = 0.3f;

    std::vector<rewInfo> _rewardProps;
    std::vector<int> _oldCounts;
    RewardGrid tempRews;
    std::string sSign;
    REWARD_PLACE place = REWARD_PLACE::None;
    RewardType _rewardType = RewardType::None;
    std::string skinName;
    bool _isOnlyShow = false;
    bool isAd = false;

    void showView(RewardType type, const std::vector<int>& oldCounts, RewardGrid rews, REWARD_PLACE place,
                  bool isShowExeAdIcon, const std::string& sign, const std::string& skinName, bool isOnlyShow);
    void SetChestSkin(const std::string& skinName);

    void ClickReceive(MButton* button);
    void ClickAdReceive(MButton* button);
    void ClickAd(MButton* button);

    // The chest on show, null before and after its opening.
    engine::SkeletonAnimation* chest() const { return _chest.get(); }

    // The winning-streak activity's current box name, the suffix of its
    // chest template; empty until that activity sets it.
    static std::function<std::string()>& VictoriesBoxName();

protected:
    void OnDestroy() override;

private:
    void CellLayout();
    void ShowButtons();
    void OpenChest();
    void OnChestEnd(const std::string& clip);
    void Receive(bool withAd);
    void SetButtons(bool interactable);

    engine::Ref<engine::SkeletonAnimation> _chest;
    int _chestListener = 0;
    int _delayed = 0;
    int _starOpen = 0;
    std::vector<engine::Tween> _cellTweens;
};
