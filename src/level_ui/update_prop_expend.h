// UpdatePropExpend: the bag counter of a usable prop (hint, back) with its
// lock, free, ad and buy badges, a cool-down fill over its button and a
// bobbing tip of its icon. The template's controls and animations drive
// SetCoolDown, SetState and Tip; "GamePause" pauses a running cool-down.
//
//   auto* c = go->AddComponent<UpdatePropExpend>();   // fields set by the template
//   c->SetCoolDown(5);                                // button locked for 5 s
//   c->Tip(true);                                     // the icon bobs until Tip(false)
#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "src/ui/update_prop.h"

class UpdatePropExpend : public UpdateProp {
public:
    engine::Ref<engine::GameObject> objAd;
    engine::Ref<engine::GameObject> objUnlock;
    engine::Ref<engine::GameObject> objLock;
    engine::Ref<engine::GameObject> objFree;
    engine::Ref<engine::Transform> icon;
    engine::Ref<engine::Transform> iconNode;
    engine::Ref<engine::Image> imgMask;
    engine::Ref<MButton> pBtn;
    bool isLock = false;
    engine::Tween tw;
    engine::Sequence tipSeq;

    void UpdateBtnBuy(int count) override;
    void SetGamePause(bool paused, std::string source);
    static void SetActive(engine::GameObject* obj, bool active);
    void SetCoolDown(float time);
    void SetState(bool isLockState);
    void Tip(bool isOpen);
    bool IsWatchAdv() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
