/*
 * Takes a dialog through its opening and closing, and keeps the queue of pop-ups waiting for their
 * turn. Creation settles the mask and stores the panel's resting place in vecOrign, which both
 * motions use. Opening and closing each run a mask fade beside a panel motion; the end of the
 * panel motion, not of the fade, triggers the callback. Each tween is kept in a member, so a
 * repeated call can replace it and destruction can stop it. The queue is a single list behind
 * static calls, and additions to it are announced through DispatcherMgr.
 */
#include "src/ui/dialog_base.h"

#include <algorithm>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "src/core/dispatcher_mgr.h"
#include "src/ui/mbutton.h"
#include "src/ui/tween_mgr.h"

using engine::Ref;
using engine::Tween;

// ---- dialog base ----

void DialogBase::DressMask(engine::RawImage& mask, float alpha) {
    mask.color = {0.0f, 0.0f, 0.0f, alpha};
    mask.texture = MaskSprite;
    // Inside the veil's picture: its edge pixels blend with the sheet's neighbours.
    mask.uvRect = {0.1f, 0.1f, 0.8f, 0.8f};
}

void DialogBase::CreateMaskLayer() {
    engine::RawImage* image = GetComponent<engine::RawImage>();
    if (!image) {
        image = gameObject()->AddComponent<engine::RawImage>();
        DressMask(*image, 1.0f);
    }
    // Runs for a mask found on the object too, so the alpha its template gave is replaced by
    // fMaskAlpha.
    SetMaskLayer(image);
}

void DialogBase::SetMaskLayer(engine::RawImage* image) {
    imgMask = image;
    if (image) image->color.a = fMaskAlpha;
    // Read while the panel is at rest. Taken in the middle of a motion, the shifted place would
    // become the new resting place. Without a panel vecOrign keeps its value.
    if (engine::Transform* root = tfRoot.get()) vecOrign = root->localPosition();
}

namespace {

Tween MaskFade(engine::RawImage* mask, float end, float time) {
    // The fade may outlive the image, so both lambdas go through a Ref and check it on each use.
    Ref<engine::RawImage> m(mask);
    return Tween::To<float>([m] { return m ? m->color.a : 0.0f; },
                            [m](float a) {
                                if (m) m->color.a = a;
                            },
                            end, time)
        .SetTarget(m);
}

}  // namespace

void DialogBase::ShowMask() {
    engine::RawImage* mask = imgMask.get();
    if (!mask) return;
    twMaskShow.Kill(false);
    // SetMaskLayer left the mask at its full alpha, so without this the fade from 0 to fMaskAlpha
    // would have nothing to show.
    mask->color.a = 0.0f;
    twMaskShow = MaskFade(mask, fMaskAlpha, 0.3f).SetId("Dialog_Base_Show");
}

void DialogBase::HideMask() {
    engine::RawImage* mask = imgMask.get();
    if (!mask) return;
    twMaskHide.Kill(false);
    twMaskHide = MaskFade(mask, 0.0f, 0.3f).SetId("Dialog_Base_Hide");
}

void DialogBase::_Open(std::function<void()> callback) {
    ShowMask();
    engine::Transform* root = tfRoot.get();
    if (!root) {
        // With no panel there is no motion to wait for: the callback runs before _Open returns.
        if (callback) callback();
        return;
    }
    twOpen.Kill(false);
    twOpen = TweenMgr::DialogIn(root, glm::vec2(vecOrign));
    if (callback) twOpen.OnComplete(std::move(callback));
    twOpen.SetId("Dialog_Base_Open");
}

void DialogBase::_Close(std::function<void()> callback) {
    // Set before any motion starts, so Closing() already holds for taps that arrive while the
    // panel is leaving.
    _closing = true;
    HideMask();
    Ref<DialogBase> self(this);
    auto closeAction = [self, callback = std::move(callback)] {
        // Copies first: closing may end the sequence that holds this action.
        Ref<DialogBase> dialog = self;
        std::function<void()> then = callback;
        // The dialog may be gone by now; the callback still runs, and after the close, so it finds
        // this dialog already closed.
        if (DialogBase* d = dialog.get()) d->Close();
        if (then) then();
    };
    engine::Transform* root = tfRoot.get();
    if (!root) {
        closeAction();
        return;
    }
    twClose.Kill(false);
    twClose = TweenMgr::DialogOut(root, glm::vec2(vecOrign));
    twClose.OnComplete(std::move(closeAction)).SetId("Dialog_Base_Close");
}

void DialogBase::KillDialogTweens() {
    twMaskShow.Kill(false);
    twMaskHide.Kill(false);
    twOpen.Kill(false);
    twClose.Kill(false);
}

void DialogBase::OnDestroy() { KillDialogTweens(); }

// ---- dialog show ----

void DialogShow::Start() {
    // To open through Open with another height, clear bStartOpen before Start runs, or the dialog
    // also opens by itself.
    if (bStartOpen) _Open(nullptr);
}

void DialogShow::Open(float y, std::function<void()> cback) {
    // Replaces only the resting height; x stays as it was read from the panel.
    vecOrign.y = y;
    _Open(std::move(cback));
}

void DialogShow::ClickClose(MButton* btn) {
    if (btn) btn->SetInteractable(false);
    _Close(func_callback_close);
}

void DialogShow::ClickClose() { _Close(func_callback_close); }

// ---- tween content ----

void TweenLayerContent::OnShown() {
    LayerContent::OnShown();
    StartRoutine(DoShown());
}

engine::Routine TweenLayerContent::DoShown() {
    co_await engine::WaitForSeconds{OpenTweenDuration};
    if (OnFirstShown) {
        // Moved out and cleared before the call, so a later showing finds nothing to run, and a
        // callback that sets a new OnFirstShown does not have it wiped.
        std::function<void()> once = std::move(OnFirstShown);
        OnFirstShown = nullptr;
        once();
    }
}

// ---- pop-ups ----

void PopupContent::OnClose() {
    // Sent before the base class handles the close, so listeners must not count on that part being
    // done.
    DispatcherMgr::Emit("Popup_Closed");
    LayerContent::OnClose();
}

namespace {

std::vector<ContentCreator>& Creators() {
    static engine::ResetSlot<std::vector<ContentCreator>> queue;
    return *queue;
}

}  // namespace

PopDialogManager& PopDialogManager::Instance() {
    static PopDialogManager instance;  // no state of its own
    return instance;
}

void PopDialogManager::Push(const ContentCreator& contentCreator, bool isFirst) {
    // An equal opener keeps its place: pushing it again with isFirst neither moves it to the front
    // nor raises the event.
    if (Instance().IsContains(contentCreator)) return;
    auto& queue = Creators();
    if (isFirst)
        queue.insert(queue.begin(), contentCreator);
    else
        queue.push_back(contentCreator);
    DispatcherMgr::Emit("Popup_Added");
}

bool PopDialogManager::Pop() {
    auto& queue = Creators();
    // An opener whose screen was destroyed opens nothing: it goes without
    // taking the turn of the next one.
    while (!queue.empty() && !queue.front().Alive()) queue.erase(queue.begin());
    if (queue.empty()) return false;
    // Copied and removed before it runs, because the opener may itself call Push or Clear and
    // change the list under a reference.
    ContentCreator first = queue.front();
    queue.erase(queue.begin());
    first();
    return true;
}

void PopDialogManager::Clear() { Creators().clear(); }

bool PopDialogManager::IsContains(const ContentCreator& contentCreator) const {
    const auto& queue = Creators();
    return std::find(queue.begin(), queue.end(), contentCreator) != queue.end();
}

const std::vector<ContentCreator>& PopDialogManager::Queue() { return Creators(); }
