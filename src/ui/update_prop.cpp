/*
 * Keeps a prop counter and its buy button in step with the bag, and switches two small icon
 * displays. UpdateProp reads the count directly on Start and OnEnable, then follows change
 * messages through UpdateText until it is disabled.
 */
#include "src/ui/update_prop.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/service.h"
#include "src/core/dispatcher_mgr.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/ui_services.h"

namespace {
// Senders must build the same key. OnDisable builds it again from kProp, so kProp must not change
// while the component is enabled.
std::string UpdateKey(PropID id) { return "Update" + PropIDName(id); }
}  // namespace

void UpdateProp::Awake() {
    if (auto* t = ttNum.get()) t->text.clear();
}

void UpdateProp::Start() { Refresh(); }

void UpdateProp::OnEnable() {
    DispatcherMgr::On(UpdateKey(kProp), this, &UpdateProp::UpdateText);
    Refresh();
}

void UpdateProp::OnDisable() { DispatcherMgr::Off(UpdateKey(kProp), this, &UpdateProp::UpdateText); }

void UpdateProp::OnDestroy() { TweenMgr::OwnKill(numberTw_); }

void UpdateProp::Refresh() {
    int n = engine::Service<IPropCounts>::Get().GetProp(kProp);
    _setNum(n);
    UpdateBtnBuy(n);
}

void UpdateProp::UpdateText(int last, int end) {
    if (last != end) {
        // Stops a running count first, so two tweens never write the label in turn.
        TweenMgr::OwnKill(numberTw_);
        engine::Ref<UpdateProp> self(this);
        numberTw_ = TweenMgr::NumberTo(0.2f, last, end, [self](int v) {
            if (UpdateProp* p = self.get()) p->_setNum(v);
        });
    }
    // Uses the final count at once: going from 3 to 0 shows the buy button while the label still
    // counts down.
    UpdateBtnBuy(end);
}

void UpdateProp::UpdateBtnBuy(int count) {
    if (engine::GameObject* buy = objBtnBuy.get()) buy->SetActive(count == 0);
}

void UpdateProp::ClickBtnStore(MButton* /*button*/) {}

void UpdateProp::_setNum(int v) {
    if (auto* t = ttNum.get()) t->text = std::to_string(v);
}

void GoldControl::Add() {
    engine::GameObject* eff = addEff.get();
    if (!eff) return;
    if (!eff->activeSelf()) eff->SetActive(true);
    if (auto* anim = eff->GetComponent<engine::Animator>()) anim->Play("target-ani", 0, 0);
}

void HeartItem::SetShow(bool bShow) {
    if (engine::GameObject* icon = ImageIcon.get()) icon->SetActive(bShow);
    if (engine::GameObject* bg = ImageBg.get()) bg->SetActive(!bShow);
}
