/*
 * Shows the state of a usable prop's button and animates its cool-down and tip. UpdateBtnBuy sets
 * badges and icon position from the count and the isLock and isFree flags. SetCoolDown and
 * SetState both drive the button's interactable flag and the mask, while the tip sequence is
 * independent of them. Awake subscribes to the pause event and OnDestroy undoes that and stops
 * both animations.
 */
#include "src/level_ui/update_prop_expend.h"

#include "src/core/dispatcher_mgr.h"
#include "src/economy/ad_manager.h"
#include "src/economy/shop_services.h"
#include "src/ui/mbutton.h"

namespace {
constexpr float kIconFree = -29.0f;
// Used only for a non-zero count on a prop that is not free; every other case takes kIconFree.
constexpr float kIconCount = -19.0f;
constexpr float kTipRise = 20.0f;
constexpr float kTipMove = 0.4f;
constexpr float kTipRest = 0.1f;
}  // namespace

void UpdatePropExpend::Awake() {
    UpdateProp::Awake();
    pBtn = GetComponent<MButton>();
    DispatcherMgr::On("GamePause", this, &UpdatePropExpend::SetGamePause);
}

// The first refresh comes from enabling.
void UpdatePropExpend::Start() {}

void UpdatePropExpend::OnDestroy() {
    UpdateProp::OnDestroy();
    tw.Kill();
    // The tip loops without end, so it never stops by itself.
    tipSeq.Kill();
    DispatcherMgr::Off("GamePause", this, &UpdatePropExpend::SetGamePause);
}

void UpdatePropExpend::SetActive(engine::GameObject* obj, bool active) {
    if (obj) obj->SetActive(active);
}

void UpdatePropExpend::UpdateBtnBuy(int count) {
    SetActive(objAd.get(), false);
    SetActive(objUnlock.get(), !isLock);
    SetActive(objLock.get(), isLock);
    SetActive(objFree.get(), isFree);
    float x = kIconFree;
    // A count of 3 hides the buy badge and puts the icon at -19; a count of 0 shows the badge at
    // -29. A free prop hides the badge and stays at -29 for either count.
    if (count != 0) {
        SetActive(objBtnBuy.get(), false);
        x = isFree ? kIconFree : kIconCount;
    } else {
        SetActive(objBtnBuy.get(), !isFree);
    }
    if (engine::Transform* node = iconNode.get()) {
        glm::vec3 p = node->localPosition();
        p.x = x;
        node->SetLocalPosition(p);
    }
}

void UpdatePropExpend::SetGamePause(bool paused, std::string /*source*/) {
    // Only the cool-down follows the pause; a running tip keeps bobbing.
    if (!tw.IsActive()) return;
    if (paused) tw.Pause();
    else tw.Play();
}

void UpdatePropExpend::SetCoolDown(float time) {
    engine::Image* mask = imgMask.get();
    // Without a mask there is no cool-down at all, and the button stays usable.
    if (!mask) return;
    if (MButton* b = pBtn.get()) b->SetInteractable(false);
    mask->gameObject()->SetActive(true);
    // An earlier cool-down must not finish during the new one, or it would unlock the button too
    // soon.
    tw.Kill();
    // The callbacks hold references to the two controls instead of this component, and check each
    // before use.
    engine::Ref<engine::Image> fill = imgMask;
    engine::Ref<MButton> button = pBtn;
    float value = 1.0f;
    mask->SetFillAmount(value);
    tw = engine::Tween::To<float>(
             [fill] {
                 engine::Image* m = fill.get();
                 return m ? m->fillAmount() : 0.0f;
             },
             [fill](float v) {
                 if (engine::Image* m = fill.get()) m->SetFillAmount(v);
             },
             0.0f, time)
             .SetEase(engine::Ease::Linear)
             .OnComplete([fill, button] {
                 if (MButton* b = button.get()) b->SetInteractable(true);
                 if (engine::Image* m = fill.get()) m->gameObject()->SetActive(false);
             });
}

void UpdatePropExpend::SetState(bool isLockState) {
    MButton* b = pBtn.get();
    // Interactable is the opposite of locked, so the two flags differ exactly when the requested
    // state is already in place.
    if (!b || isLockState != b->interactable()) return;
    b->SetInteractable(!isLockState);
    if (engine::Image* mask = imgMask.get()) mask->gameObject()->SetActive(isLockState);
}

void UpdatePropExpend::Tip(bool isOpen) {
    tipSeq.Kill();
    engine::Transform* tf = icon.get();
    if (!tf) return;
    if (!isOpen) {
        glm::vec3 p = tf->localPosition();
        // A killed tip can stop halfway up, so the icon is put back to its rest position at x and
        // y 0, keeping its depth.
        tf->SetLocalPosition({0, 0, p.z});
        return;
    }
    tipSeq = engine::Sequence::Create();
    // Both moves are relative and cancel out, so each 0.9 s loop ends at the height where it
    // began.
    tipSeq.Append(engine::Tween::LocalMoveBy(tf, {0, kTipRise, 0}, kTipMove))
        .AppendInterval(kTipRest)
        .Append(engine::Tween::LocalMoveBy(tf, {0, -kTipRise, 0}, kTipMove))
        .SetLoops(-1);
}

bool UpdatePropExpend::IsWatchAdv() const {
    return AdManager::I().bRewardedVideoOk();
}
