/*
 * Runs the life of each box, tip and overlay: filling in the widgets, scheduling delayed steps and
 * ending the schedule when the object goes away. Delayed work sits in a tween sequence, a number
 * tween or a TimeManager alert. Most callbacks hold a Ref and test it when they run, so one that
 * outlives its object does nothing. Whatever starts a schedule again first drops the one before
 * it, and the close and destroy hooks drop what is still pending.
 */
#include "src/ui/common_boxes.h"

#include <cmath>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "src/core/time_manager.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/tween_mgr.h"
#include "src/ui/ui_services.h"

using engine::Ref;
using Orvel::Time::TimeManager;

// ---- message box ----

void MsgBoxDialog::Awake() {
    CreateMaskLayer();
    Ref<MsgBoxDialog> self(this);
    // Builds one click handler per outcome. The close button gives the same answer as no, so a
    // caller sees only true or false.
    auto answer = [self](bool yes) {
        return [self, yes](MButton*) {
            if (MsgBoxDialog* d = self.get()) d->Answer(yes);
        };
    };
    if (MButton* b = yesBtn.get()) b->onClick.Add(answer(true));
    if (MButton* b = noBtn.get()) b->onClick.Add(answer(false));
    if (MButton* b = _closeButton.get()) b->onClick.Add(answer(false));
}

// The answer is delivered from the close callback rather than from the click, so the code behind
// it runs once this box is out of the way.
void MsgBoxDialog::Answer(bool yes) {
    Ref<MsgBoxDialog> self(this);
    _Close([self, yes] {
        // The callback set by Show when the box closes.
        MsgBoxDialog* d = self.get();
        // Copied before the call, so an answer that sets cBack again does not replace the function
        // being run.
        std::function<void(bool)> answer = d ? d->cBack : nullptr;
        if (answer) answer(yes);
    });
}

void MsgBoxDialog::Show(const std::string& msg, std::function<void(bool)> callback, bool isTwoBtn,
                        const std::string& title) {
    cBack = std::move(callback);
    if (engine::Text* t = contens.get()) t->text = msg;
    // An empty title leaves the text already in the title widget.
    if (engine::Text* t = TextTitle.get(); t && !title.empty()) t->text = title;
    LanguageExtend::SetLKey(yesTex.get(), isTwoBtn ? "Language50" : "Language27");
    if (!isTwoBtn) {
        if (MButton* no = noBtn.get()) no->gameObject()->SetActive(false);
        if (MButton* yes = yesBtn.get()) EngineExtend::SetLocPosX(&yes->transform(), 0.0f);
    }
    _Open(nullptr);
}

// Overwrites the message that Show put in the same widget, so call it after Show.
void MsgBoxDialog::SetMsgArgs(const std::string& msg, std::span<const LanguageExtend::Arg> param) {
    if (engine::Text* t = contens.get()) t->text = LanguageExtend::FormatEntry(msg, param);
}

// ---- message tip ----

void MsgTip::Show(const std::string& content) {
    if (engine::Text* t = _text.get()) t->text = content;
    // Showing again restarts the wait; otherwise the earlier sequence would close the tip before
    // the new text had its full time.
    seq.Kill(false);
    Ref<MsgTip> self(this);
    seq = engine::Sequence::Create();
    seq.AppendInterval(2.5f);
    // Without a canvas group there is no fade and the tip closes at 2.5 s instead of 2.7 s.
    if (engine::CanvasGroup* g = _group.get()) seq.Append(TweenMgr::FadeGroup(g, 0.0f, 0.2f));
    seq.AppendCallback([self] {
        if (MsgTip* tip = self.get()) tip->Close();
    });
}

void MsgTip::OnClose() {
    seq.Kill(false);
    LayerContent::OnClose();
}

// ---- confirm box ----

void MakeSureBox::InitData(const std::string& languageKey, std::function<void()> redAction,
                           std::function<void()> greeAction) {
    if (Language::LanguageText* d = _description.get()) d->SetContents(languageKey);
    if (MButton* g = _greeMButton.get())
        g->onClick.Add([greeAction = std::move(greeAction)](MButton*) {
            if (greeAction) greeAction();
        });
    if (MButton* r = _redButton.get())
        r->onClick.Add([redAction = std::move(redAction)](MButton*) {
            if (redAction) redAction();
        });
}

// ---- text tip ----

void TipView::Awake() {
    Ref<TipView> self(this);
    alert_ = TimeManager::Instance()->SetupAlert(2.0f, [self] {
        // Only this tip: one that replaced it keeps its own two seconds.
        if (TipView* tip = self.get(); tip && !tip->IsDestroying()) tip->Close();
    });
}

void TipView::SetTextInfo(const std::string& languageKey) {
    if (Language::LanguageText* t = _text.get()) t->SetContents(languageKey);
}

void TipView::OnClose() {
    if (TimeManager* tm = TimeManager::Existing()) tm->CancelAlert(alert_);
    LayerContent::OnClose();
}

// Covers a tip destroyed without being closed, whose alert would otherwise stay scheduled.
void TipView::OnDestroy() {
    if (TimeManager* tm = TimeManager::Existing()) tm->CancelAlert(alert_);
}

// ---- waiting tip ----

void TipsWaitController::CancelAlert() {
    // Zero means no alert is pending.
    if (alert_ == 0) return;
    if (TimeManager* tm = TimeManager::Existing()) tm->CancelAlert(alert_);
    alert_ = 0;
}

void TipsWaitController::ShowWaitingTips(float timeLeft) {
    if (WaitTip* shown = _waitTip.get()) shown->Close();
    _waitTip = nullptr;
    CancelAlert();
    WaitTip* tip = SceneMgr::AddNode<WaitTip>("Prefabs/WaitTip", 5);
    _waitTip = tip;
    // With no tip created, or a time of zero or less, no alert is set; the tip then stays until
    // HideWaitingTips or the next ShowWaitingTips.
    if (!tip || timeLeft <= 0) return;
    Ref<WaitTip> mine(tip);
    alert_ = TimeManager::Instance()->SetupAlert(timeLeft, [mine] {
        // The tip this timer was set for, not one shown after it.
        TipsWaitController& c = Instance();
        // The first test matters when the tip is already gone: an empty handle could otherwise
        // match an empty _waitTip.
        if (mine && c._waitTip == mine) {
            // This alert has just fired, so its id is cleared before HideWaitingTips would try to
            // cancel it.
            c.alert_ = 0;
            c.HideWaitingTips();
        }
    });
}

void TipsWaitController::HideWaitingTips() {
    CancelAlert();
    if (WaitTip* tip = _waitTip.get()) tip->Close();
    _waitTip = nullptr;
}

// ---- waiting dialog ----

void WaitingDialog::KillSchedule() {
    checkTw.Kill(false);
    showSeq.Kill(false);
}

// The two times add up: Show(10, 2, f) reveals the spinner at 2 s, then closes and calls f at 12
// s. A negative fShowTime never reveals it, and an fDestroyTime of zero or less sets no
// self-close.
void WaitingDialog::Show(float fDestroyTime, float fShowTime, std::function<void()> callback) {
    isCanShow = false;
    if (engine::GameObject* v = valueObj.get()) v->SetActive(false);
    if (engine::RawImage* mask = imgMask.get()) mask->color.a = 0.0f;
    if (engine::Transform* root = tfRoot.get()) root->gameObject()->SetActive(false);
    gameObject()->SetActive(true);
    KillSchedule();

    Ref<WaitingDialog> self(this);
    showSeq = engine::Sequence::Create();
    showSeq.SetId("WaitingDialog_Show");
    if (fShowTime >= 0) {
        if (fShowTime > 0) showSeq.AppendInterval(fShowTime);
        showSeq.AppendCallback([self] {
            WaitingDialog* d = self.get();
            if (!d) return;
            d->isCanShow = true;
            if (engine::Transform* root = d->tfRoot.get()) root->gameObject()->SetActive(true);
            d->ShowMask();
        });
    }
    if (fDestroyTime > 0) {
        showSeq.AppendInterval(fDestroyTime);
        showSeq.AppendCallback([self, callback = std::move(callback)] {
            Ref<WaitingDialog> d = self;
            std::function<void()> done = callback;  // closing kills this sequence
            if (WaitingDialog* w = d.get()) w->Close();
            if (done) done();
        });
    }
}

void WaitingDialog::ShowIAPLoading(float fDestroyTime, float fShowTime, std::function<void()> callback) {
    Show(fDestroyTime, fShowTime, std::move(callback));
    // Must follow Show, which hides the label and kills checkTw.
    if (engine::GameObject* v = valueObj.get()) v->SetActive(true);
    if (engine::Text* t = valueTex.get()) t->text = "LOADING......";
    // The countdown spans the whole schedule in whole seconds: 30 and 1 give 31 steps down to 0.
    // The number itself is unused; each step only asks whether the service is ready.
    int n = static_cast<int>(fDestroyTime + fShowTime);
    Ref<WaitingDialog> self(this);
    checkTw = TweenMgr::NumberTo(static_cast<float>(n), n, 0, [self](int) {
        Ref<WaitingDialog> d = self;
        WaitingDialog* w = d.get();
        if (!w || !engine::Service<IPurchaseService>::Get().IsInitialized()) return;
        // Copied before Close, which kills the tween this runs in. Closing also drops showSeq, so
        // the timeout callback does not follow.
        std::function<void()> ready = w->OnIAPLoadingSuc;
        w->Close();
        if (ready) ready();
    });
}

void WaitingDialog::Progress(float va) {
    if (!isCanShow) return;
    if (engine::GameObject* v = valueObj.get()) v->SetActive(true);
    // The cast truncates, so 0.999 shows 99%, and values above 1 are not clamped.
    if (engine::Text* t = valueTex.get()) t->text = engine::text::Format("{0}%", static_cast<int>(va * 100.0f));
}

void WaitingDialog::Update() {
    engine::Transform* root = tfRoot.get();
    if (!root || !root->gameObject()->activeSelf()) return;
    // 100 degrees a second: a 0.02 s frame turns it by 2 degrees, a full turn takes 3.6 s.
    float step = -100.0f * static_cast<float>(engine::Time::deltaTime());  // clockwise on screen
    root->SetLocalRotation(root->localRotation() * engine::Transform::FromEuler({0.0f, 0.0f, step}));
}

void WaitingDialog::OnClose() {
    // A dialog replaced or closed early never runs its schedule.
    KillSchedule();
    LayerContent::OnClose();
}

void WaitingDialog::OnDestroy() {
    KillDialogTweens();
    KillSchedule();
}

// ---- mask ----

void MaskCtl::Awake() {
    selfObj = gameObject();
    gameObject()->SetActive(false);
}

void MaskCtl::Show(float fShowTime, bool isNeedMask) {
    // Hide(false) is what makes the mask visible; it also kills the icon's earlier delay.
    Hide(false);
    if (engine::GameObject* icon = iconObj.get()) icon->SetActive(false);
    SetMaskRaycast(isNeedMask);
    showSeq.Kill(false);
    showSeq = engine::Sequence::Create();
    showSeq.SetId("MaskCtl_Show");
    if (fShowTime < 0) return;
    if (fShowTime > 0) showSeq.AppendInterval(fShowTime);
    Ref<engine::GameObject> icon = iconObj;
    showSeq.AppendCallback([icon] {
        if (engine::GameObject* i = icon.get()) i->SetActive(true);
    });
}

void MaskCtl::Hide(bool isHide) {
    showSeq.Kill(false);
    engine::GameObject* self = selfObj.get();
    // SetActive is called only when the state really changes.
    if (self && self->activeSelf() != !isHide) self->SetActive(!isHide);
}

void MaskCtl::SetMaskRaycast(bool isNeedRaycast) {
    if (engine::Image* bg = bgImg.get()) bg->raycastTarget = isNeedRaycast;
}

// ---- widget scaling ----

glm::vec2 WidgetBase::Ratio(EnumMode mode) const {
    const SceneMgr::StructWinScale& s = SceneMgr::scale();
    const bool uniform = kScaleRule == EnumRule::Uniform;
    switch (mode) {
        case EnumMode::ScaleX:
            return {s.x, uniform ? s.x : 1.0f};
        case EnumMode::ScaleY:
            return {uniform ? s.y : 1.0f, s.y};
        case EnumMode::ScaleMin:
            return {s.min, s.min};
        case EnumMode::ScaleMax:
            return {s.max, s.max};
        case EnumMode::None:
            break;
    }
    return {1.0f, 1.0f};
}

void WidgetBase::Awake() {
    if (kScaleMode != EnumMode::None) {
        glm::vec2 r = Ratio(kScaleMode);
        glm::vec3 s = transform().localScale();
        transform().SetLocalScale({s.x * r.x, s.y * r.y, s.z});
    }
    if (kSizeMode != EnumMode::None) {
        if (auto* rt = dynamic_cast<engine::RectTransform*>(&transform())) {
            glm::vec2 r = Ratio(kSizeMode);
            // Read once before either axis is set, so the height comes from the original rect.
            // Both modes compound: at 1.2 each, a width of 200 becomes 240 and is drawn as 288.
            engine::Rect rect = rt->rect();
            rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, rect.width * r.x);
            rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, rect.height * r.y);
        }
    }
}
