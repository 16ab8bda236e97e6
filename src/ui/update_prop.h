// Prop counters: UpdateProp shows the bag count of one prop and animates
// its changes (it follows the bag's "Update<PropID name>" event while
// enabled); GoldControl is the top bar's gold counter with an "added"
// effect; HeartItem is one life slot, its icon or its empty background.
//
//   auto* gold = go->AddComponent<GoldControl>();   // fields set by the template
//   gold->Refresh();
//   gold->Add();                                    // plays the added effect
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/text.h"
#include "src/core/prop_id.h"

class MButton;

class UpdateProp : public engine::Component {
public:
    engine::Ref<engine::Text> ttNum;
    PropID kProp = PropID::Money;
    engine::Ref<engine::GameObject> objBtnBuy;
    bool isFree = false;

    void Refresh();
    virtual void UpdateBtnBuy(int count);
    virtual void UpdateText(int last, int end);
    virtual void ClickBtnStore(MButton* button);
    void _setNum(int v);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Tween numberTw_;
};

class GoldControl : public UpdateProp {
public:
    engine::Ref<engine::GameObject> addEff;

    GoldControl() { kProp = PropID::Money; }
    void Add();
};

class HeartItem : public engine::Component {
public:
    engine::Ref<engine::GameObject> ImageIcon;
    engine::Ref<engine::GameObject> ImageBg;

    void SetShow(bool bShow);
};
