// The treasure chain's screens: the home entrance with its countdown, and
// the dialog that shows the next three stages as cards (the first one
// claimable, the others locked) and moves them on after each claim. A stage
// with more than three rewards shows a reward box whose contents open in a
// small tip.
//
//   home->entrance->AddComponent<TreasureChainButton>()->cdTimerText = label;
//   TreasureChainManager::Instance().OpenTreasureWindow();
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/bundle/bundle.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/config/config_tables.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

// Days and hours from one day on, else "hh:mm:ss" of the whole seconds.
std::string TreasureCountdownText(int64_t seconds, const std::string& timeKey);

// The theme's picture for the dialog's reward icon; none keeps the
// template's own.
class ITreasureChainSkin {
public:
    virtual ~ITreasureChainSkin() = default;
    virtual std::optional<engine::bundle::Asset> RewardIcon() const { return std::nullopt; }
};

class TreasureChainButton : public engine::Component {
public:
    engine::Ref<engine::Text> cdTimerText;
    float remainingTime = 0;
    std::string timeKey = "Language371";
    int timerCache = -1;

    void OnClickButton();
    void HideView();
    void UpdateTime();
    void SetTextValue();

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;
};

// One reward cell: its icon and count.
class TreasureRewarditemProp : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/LittleBattlePass/TreasureRewarditemProp";
    engine::Ref<engine::Text> countText;
    engine::Ref<engine::Image> icon;
    void SetInfo(int propType, int count);
};

// The reward box of a stage with many rewards.
class TreasureRewarditemBox : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/LittleBattlePass/TreasureRewarditemBox";
    engine::Ref<engine::Transform> infoRoot;
    engine::Ref<MButton> button;
    std::shared_ptr<const TreasureChain> rewardInfo;
    void ShowRewards();

protected:
    void Awake() override;
    void Start() override;
};

// The contents tip of a reward box; the next press anywhere closes it.
class TreasureChainShowBoxInfo : public Orvel::UI::Layer::LayerContent, public engine::IPointerDownHandler {
public:
    static constexpr const char* TemplatePath = "Prefabs/LittleBattlePass/TreasureShowBoxInfo";
    engine::Ref<engine::RectTransform> tipRoot;
    engine::Ref<engine::Transform> root;
    engine::Template rewardItem;
    void Show(const IntMap& info, engine::Transform* targetTransform);
    void OnPointerDown(engine::PointerEventData& data) override;
};

// One stage card.
class TreasureChainItem : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/LittleBattlePass/TreasureChainItem";
    engine::Ref<engine::Text> infoText;
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::Text> freeText;
    engine::Ref<engine::Image> unLockIcon;
    engine::Ref<engine::Transform> rewardItemRoot;
    std::vector<engine::Ref<engine::Image>> imageBackgrounds;
    engine::Ref<MButton> buyButton;
    engine::Template rewardTypeItemProp;
    engine::Template rewardTypeItemBox;
    std::vector<glm::vec4> typeCountColor;
    int treasureIndex = 0;
    std::shared_ptr<const TreasureChain> itemInfo;
    bool isUnlocked = false;
    int listType = 0;

    void SetIndex(int configIndex, int defaultType);
    void RefreshPrice();
    void OnClickBuy();
    // isUnlocked from the claimed count.
    void RefreshUnlocked();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void BuildRewards();
};

class TreasureChainDialog : public PopupContent {
public:
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Transform> treasureRoot;
    engine::Template treasureItem;
    std::vector<glm::vec2> targetPosition;
    engine::Ref<engine::Image> rewardIcon;
    engine::Ref<MButton> closeButton;
    std::vector<engine::Ref<TreasureChainItem>> showItems;
    float remainingTime = 0;
    int allStageCount = 0;
    int hasReceivedIndexCache = 0;
    std::string timeKey = "Language371";

    void ClickCloseButton(MButton* button);
    void OnGetStageBoxSuccess();

protected:
    void Awake() override;
    void Update() override;
    void OnClose() override;
    void OnDestroy() override;

private:
    TreasureChainItem* MakeCard(int slot, int configIndex, int listType);
    engine::Sequence _sequence;
    bool _listening = false;
};
