// The shared boxes, tips and overlays every part of the game uses to talk to
// the player or to hold input while something runs:
//
//   MsgBoxDialog   "Prefabs/UI/MsgBoxDialog", layer 3   one or two buttons, answer callback
//   MsgTip         "Prefabs/UI/MsgTip", layer 5         toast: 2.5 s, then a 0.2 s fade
//   MakeSureBox    "Prefabs/MakeSureBox", layer 3       confirm box, red and green button
//   TipView        "Prefabs/TipView", layer 5           text tip closing itself after 2 s
//   WaitTip        "Prefabs/WaitTip", layer 5           waiting tip (TipsWaitController)
//   WaitingDialog  "Prefabs/UI/WaitingDialog", layer 6  spinner, delayed show, self-close
//   MaskCtl        inside screens                       touch blocker with a delayed busy icon
//   WidgetBase     on any template                      scales by SceneMgr::scale()
//
//   auto* box = SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog");
//   box->Show("Delete?", [](bool yes) { ... }, true, "");
//   TipsWaitController::Instance().ShowWaitingTips(5);
//
// The templates are registered in common_templates.cpp. Layer 5 shows one
// tip at a time: a new one replaces the old, and a self-close timer only
// ever closes the tip it belongs to. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/text/format.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "src/core/singleton.h"
#include "src/ui/dialog_base.h"
#include "src/ui/language.h"
#include "src/ui/layer_manager.h"

class MButton;

class MsgBoxDialog : public DialogBase {
public:
    engine::Ref<MButton> yesBtn;
    engine::Ref<MButton> noBtn;
    engine::Ref<MButton> _closeButton;
    engine::Ref<engine::Text> yesTex;
    engine::Ref<engine::Text> contens;
    engine::Ref<engine::Text> TextTitle;
    std::function<void(bool)> cBack;

    // The yes label is "Language50" with two buttons, "Language27" with one;
    // one button hides no and centres yes. The answer runs after the close.
    void Show(const std::string& msg, std::function<void(bool)> cBack, bool isTwoBtn, const std::string& title);
    template <class... A>
    void SetMsg(const std::string& msg, const A&... param) {
        const std::array<LanguageExtend::Arg, sizeof...(A)> list{engine::text::detail::MakeArg(param)...};
        SetMsgArgs(msg, list);
    }
    void SetMsgArgs(const std::string& msg, std::span<const LanguageExtend::Arg> param);

protected:
    void Awake() override;

private:
    void Answer(bool yes);
};

class MsgTip : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<engine::Text> _text;
    engine::Ref<engine::CanvasGroup> _group;
    engine::Sequence seq;

    void Show(const std::string& content);
    void OnClose() override;

protected:
    void OnDestroy() override { seq.Kill(false); }
};

class MakeSureBox : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<Language::LanguageText> _description;
    engine::Ref<MButton> _greeMButton;
    engine::Ref<MButton> _redButton;

    // The box stays open: the actions close it. Each call adds one more
    // handler to each button.
    void InitData(const std::string& languageKey, std::function<void()> redAction, std::function<void()> greeAction);
};

class TipView : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<Language::LanguageText> _text;

    void SetTextInfo(const std::string& languageKey);
    void OnClose() override;

protected:
    // Closes itself 2 s of real time after it is created.
    void Awake() override;
    void OnDestroy() override;

private:
    int alert_ = 0;
};

class WaitTip : public Orvel::UI::Layer::LayerContent {};

class TipsWaitController : public Orvel::Singleton::Singleton<TipsWaitController> {
public:
    engine::Ref<WaitTip> _waitTip;

    // Replaces the waiting tip shown; with timeLeft > 0 it is hidden after
    // that many seconds of real time, unless another one was shown since.
    void ShowWaitingTips(float timeLeft);
    void HideWaitingTips();

private:
    void CancelAlert();
    int alert_ = 0;
};

class WaitingDialog : public DialogBase {
public:
    engine::Ref<engine::Text> valueTex;
    engine::Ref<engine::GameObject> valueObj;
    std::function<void()> OnIAPLoadingSuc;
    bool isCanShow = false;
    engine::Tween checkTw;
    engine::Sequence showSeq;

    void Show(float fDestroyTime, float fShowTime, std::function<void()> callback);
    // Show, labelled "LOADING......", closing early (OnIAPLoadingSuc) once
    // the purchase service is ready; checked once a second.
    void ShowIAPLoading(float fDestroyTime, float fShowTime, std::function<void()> callback);
    // "45%" for 0.457, once the spinner shows.
    void Progress(float va);
    void OnClose() override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void KillSchedule();
};

class MaskCtl : public engine::Component {
public:
    engine::Ref<engine::Image> bgImg;
    engine::Ref<engine::GameObject> iconObj;
    engine::Sequence showSeq;
    engine::Ref<engine::GameObject> selfObj;

    // Shows the mask; the icon after fShowTime (at once for 0, never for a
    // negative time); the background takes touches when isNeedMask.
    void Show(float fShowTime, bool isNeedMask);
    void Hide(bool isHide);
    void SetMaskRaycast(bool isNeedRaycast);

protected:
    void Awake() override;
    void OnDestroy() override { showSeq.Kill(false); }
};

class WidgetBase : public engine::Component {
public:
    enum class EnumRule { Uniform = 0, notUniform = 1 };
    enum class EnumMode { None = 0, ScaleX = 1, ScaleY = 2, ScaleMin = 3, ScaleMax = 4 };

    EnumRule kScaleRule = EnumRule::Uniform;
    EnumMode kScaleMode = EnumMode::None;
    EnumMode kSizeMode = EnumMode::None;

protected:
    // Scale first, then size.
    void Awake() override;

private:
    glm::vec2 Ratio(EnumMode mode) const;
};
