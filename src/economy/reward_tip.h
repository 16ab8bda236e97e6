// The small reward widgets the activities share: the reward entry (an item's
// icon and count) and the ad reward box's tip, which explains a box in a
// word or lists its rewards next to what was tapped, and is gone at the
// next press anywhere.
//
//   entry->GetComponent<BattlePassRewardItem>()->SetInfo(21, 2);   // "2h"
//   if (auto* tip = AdRewardBoxTip::Open()) tip->ShowReward(&icon->transform(), &box.Rewards);
#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/template.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/config/config_base.h"
#include "src/ui/dialog_base.h"

// One reward entry: its icon and count.
class BattlePassRewardItem : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Activity/BattlePass/BattlePassRewardItem";

    engine::Ref<engine::Image> _icon;
    engine::Ref<engine::Text> _count;
    // "{0}h" for hours of unlimited energy (item 21), "X{0}" for the rest.
    void SetInfo(int id, int count);
};

class AdRewardBoxTip : public DialogBase, public engine::IPointerDownHandler {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/AdRewardBox/AdRewardBoxTip";
    static constexpr float kOffsetX = 365.0f;
    static constexpr float kOffsetY = 230.0f;
    // From the target to the panel's place; a tip of another kind sets its own.
    glm::vec2 offset{kOffsetX, kOffsetY};

    engine::Ref<engine::RectTransform> _bg;
    engine::Ref<engine::Transform> itemParentTran;
    engine::Template itemObj;
    engine::Ref<engine::GameObject> _wordInfo;
    engine::Ref<engine::Text> _languageText;

    // Opens a tip on the tip layer.
    static AdRewardBoxTip* Open();
    void ShowWord(engine::Transform* target, const std::string& languageKey);
    // Nothing without rewards.
    void ShowReward(engine::Transform* target, const IntMap* rewards);
    void OnPointerDown(engine::PointerEventData& data) override;

private:
    void SetPos(engine::Transform* target);
    void SetKey(const std::string& key);
};
