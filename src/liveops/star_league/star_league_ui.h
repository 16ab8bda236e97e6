// The star league's screens: the home entrance (countdown and the player's
// place), the join box, the rules box, the board dialog with its
// virtualising list of player rows and the two divider rows, a row's
// reward tip, the rank badge (medal and stars), the ending box that settles
// an ended issue and the rank change box. Templates are registered under
// the manager's paths (star_league_templates.cpp).
//
//   SceneMgr::AddTopNode<StarActivityDialog>(StarActivityManager::StarActivityDialogPath);
//   box->InitData(oldBig, oldSmall);   // a StarActivityRankChangeBox: old rank, the new after 0.5 s
//
// The screens hold no league state: they read and drive the manager.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/economy/reward_tip.h"
#include "src/level_ui/prop_item.h"
#include "src/liveops/star_league/star_activity_manager.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

// The medal of a big rank and the stars of its small ranks.
class StarRankInfo : public engine::Component {
public:
    static constexpr const char* MedalSprite = "StarMedal{0}";
    engine::Ref<engine::Image> _bigRankIcon;
    std::vector<engine::Ref<engine::GameObject>> _stars;
    engine::Ref<engine::GameObject> _skeletonData;

    void SetInfo(int oldBigRank, int oldSmallRank);
    // The record's rank; with the animation the newest star comes by its effect.
    void SetInfo(bool showAddAnimation);
    void PlayAddStarAnimation();
    void PlayReduceStarAnimation();

private:
    void ShowStars(int count);
};

class StarActivityItemInBoard : public engine::Component {
public:
    StarActivityManager::ScrollType infoType = StarActivityManager::ScrollType::Item;
    float height = -1;
    StarActivityManager::Row BoardListInfo;
    virtual void Init(const StarActivityManager::Row& boardListInfo);
};

class StarRankUpItem : public StarActivityItemInBoard {
public:
    void Init(const StarActivityManager::Row& boardListInfo) override;
};

class StarRankLowerItem : public StarActivityItemInBoard {
public:
    void Init(const StarActivityManager::Row& boardListInfo) override;
};

// A player row: place (a rank icon for 1 to 3), name, points and reward.
class StarRankItemInfo : public StarActivityItemInBoard {
public:
    static constexpr const char* RewardBoxSprite = "StarLeagueGift{0}_{1}";
    engine::Ref<engine::Image> _rankImage, _backGround, _rewardBoxIcon;
    engine::Ref<engine::Text> _rankLevel, _name, _starCount;
    engine::Ref<engine::GameObject> _starIcon;
    engine::Ref<PropItem> _propItem;
    engine::Ref<MButton> _rewardBox;
    std::vector<std::string> _backGroundSprite;  // other rows, own row
    std::vector<std::string> _rankIcon;          // places 1 to 3
    std::vector<glm::vec4> _colors;              // other rows, own row
    const IntMap* _rewards = nullptr;

    void Init(const StarActivityManager::Row& boardListInfo) override;
    void ShowRewardInfo();

protected:
    void Awake() override;
};

class StarRankScrollView : public engine::ListView {
public:
    // The cells' heights (their templates' own).
    static constexpr float kRowHeight = 150.0f;
    static constexpr float kTipHeight = 90.0f;
    engine::Template starItem, UpItem, lowerItem;
    int itemIndex = -1;
    const engine::Template& GetItem(StarActivityManager::ScrollType type) const;

protected:
    void Awake() override;
    void Start() override;

private:
    std::vector<StarActivityManager::Row> _starRankInfoList;
};

// A row's rewards beside its reward button; gone at the next press.
class StarActivityRewardsTip : public AdRewardBoxTip {
public:
    static StarActivityRewardsTip* Open();
};

// The home entrance: the run's countdown and the player's place.
class StarActivityButton : public engine::Component {
public:
    engine::Ref<engine::Text> _timeText, _playerLevel;
    engine::Ref<MButton> _openButton;
    float _remainingTime = 0;
    std::string _timeKey;

    void SetTextValue();
    void UpdateRankInfo();

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Open();
};

class StarActivityActivationBox : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<MButton> _playerButton, _closeButton;
    void ActivationActivity();
    void ClickClose();

protected:
    void Awake() override;
    void Start() override;
};

class StarActivityDescriptionBox : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<engine::Text> _text1, _text2, _text3;
    engine::Ref<MButton> _closeButton;

protected:
    void Awake() override;
};

class StarActivityDialog : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<MButton> _activityDescriptionButton, _closeButton;
    engine::Ref<StarRankItemInfo> _starRankItemInfo;
    engine::Ref<engine::Text> _timeText;
    engine::Ref<StarRankInfo> _starRankInfo;
    engine::Ref<StarRankScrollView> _list;
    float _remainingTime = 0;
    std::string _timeKey;

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool _closing = false;
};

class StarActivityEndingBox : public PopupContent {
public:
    engine::Ref<MButton> _getRewards, _buttonOk;
    std::vector<engine::Ref<StarRankItemInfo>> _Items;
    engine::Ref<StarRankItemInfo> _myInfo;
    engine::Ref<StarRankInfo> _starRankInfo;
    StarActivityManager::Row _myRankInfo;
    int _oldBigRank = 0, _oldSmallRank = 0, _newBigRank = 0, _newSmallRank = 0;

    void GetRewards();
    void ShowRankChangeInfoInfo();
    void CheckHasRankChange();

protected:
    void Awake() override;
    void Start() override;

private:
    void CloseOnce();
    bool _closed = false;
};

class StarActivityRankChangeBox : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<engine::GameObject> _levelUp;
    engine::Ref<StarRankInfo> _starRankInfo;
    engine::Ref<MButton> _close;
    int _oldBigRank = 0, _oldSmallRank = 0;

    void InitData(int oldBigRank, int oldSmallRank);
    void ChangeRank();

protected:
    void Awake() override;
};
