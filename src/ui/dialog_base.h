// The bases of the game's dialogs, and the home screen's pop-up queue.
//
// DialogBase: a layer content with a dimming mask (the raw image on its own
// object, black through the veil picture, at fMaskAlpha) and the dialog-in /
// dialog-out motion of its panel tfRoot; _Close waits for the motion, closes the content, then runs
// its callback. DialogShow opens itself when it starts and closes through
// ClickClose with func_callback_close. TweenLayerContent runs OnFirstShown
// once, OpenTweenDuration after it is first shown (only the stack layer
// shows contents). PopupContent announces "Popup_Closed" when it closes.
//
//   class ShopDialog : public DialogShow { ... };       // tfRoot = the panel
//   dialog->_Close([] { ... });                         // after the motion and the close
//   PopDialogManager::Push(engine::Bind(this, &Home::OpenGift), false);
//   while (PopDialogManager::Pop()) ...
//
// Main thread only.
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/delegate.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "src/ui/layer_manager.h"

class MButton;

class DialogBase : public Orvel::UI::Layer::LayerContent {
public:
    engine::Ref<engine::RawImage> imgMask;
    engine::Ref<engine::Transform> tfRoot;
    glm::vec3 vecOrign{0.0f};
    engine::Tween twMaskShow;
    engine::Tween twMaskHide;
    engine::Sequence twOpen;
    engine::Sequence twClose;
    float fMaskAlpha = 0.94f;

    // The veil every dialog mask draws: its own alpha times fMaskAlpha is
    // how dark the screen under a dialog gets.
    static constexpr const char* MaskSprite = "ui_mask";
    // A black mask drawn through the veil, alpha as given.
    static void DressMask(engine::RawImage& mask, float alpha);

    // The raw image on the dialog's own object, added black when missing.
    void CreateMaskLayer();
    void SetMaskLayer(engine::RawImage* image);
    void ShowMask();
    void HideMask();
    void _Open(std::function<void()> callback);
    // The last close wins: a second _Close during the motion replaces the
    // first one's action.
    void _Close(std::function<void()> callback);
    // A close has begun: a dialog on its way out acts on no more taps.
    bool Closing() const { return _closing; }

protected:
    // The creation hook.
    void Awake() override { CreateMaskLayer(); }
    // The destruction hook: no motion callback of a destroyed dialog runs.
    void OnDestroy() override;
    void KillDialogTweens();

private:
    bool _closing = false;
};

class DialogShow : public DialogBase {
public:
    engine::Ref<MButton> closeBtn;
    bool bStartOpen = true;
    std::function<void()> func_callback_close;

    void Open(float y, std::function<void()> cback);
    // The button stops being interactable first, so a second tap during
    // the motion does nothing.
    void ClickClose(MButton* btn);
    void ClickClose();

protected:
    void Start() override;
};

class TweenLayerContent : public Orvel::UI::Layer::LayerContent {
public:
    float OpenTweenDuration = 0.3f;
    std::function<void()> OnFirstShown;

    void OnShown() override;

protected:
    virtual engine::Routine DoShown();
};

class PopupContent : public Orvel::UI::Layer::LayerContent {
public:
    void OnClose() override;
};

// Opens one dialog.
using ContentCreator = engine::Delegate<void()>;

// The ordered queue of dialog openers the home screen drains one at a time.
// Equal openers (same object, same method) are queued once.
class PopDialogManager {
public:
    static PopDialogManager& Instance();

    // At the front with isFirst, else at the end; raises "Popup_Added"
    // unless an equal opener is queued already.
    static void Push(const ContentCreator& contentCreator, bool isFirst);
    // Runs and removes the first opener; false on an empty queue. Openers
    // bound to a destroyed object are dropped first, unrun.
    static bool Pop();
    static void Clear();
    bool IsContains(const ContentCreator& contentCreator) const;

    static const std::vector<ContentCreator>& Queue();
};
