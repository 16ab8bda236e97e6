// The templates of the notice dialog, the no-network box and the retry
// dialog, at the 1080 x 1920 reference.
#include <string>

#include "engine/core/template.h"
#include "engine/ui/rect_transform.h"
#include "src/economy/notice_http_mgr.h"
#include "src/economy/service_boxes.h"
#include "src/ui/hud_parts.h"

namespace {

using namespace HudParts;
using engine::GameObject;
using engine::Ref;


// Places a button in the row along the panel's bottom edge; x shifts it sideways, so 0 centres a
// lone button. An empty key leaves the given text as it stands, while any other key is also bound
// to the caption through Keyed.
MButton* BottomButton(GameObject* panel, const std::string& name, float x, glm::vec4 color, const std::string& text,
                      const std::string& key, const std::string& sprite) {
    engine::Text* caption = nullptr;
    MButton* button = Button(panel, name, {340, 132}, {x, 110}, color, text, &caption, ShopButton(sprite), kBottom);
    if (!key.empty()) Keyed(caption, key);
    return button;
}

MButton* CloseCorner(GameObject* panel) {
    MButton* close = Button(panel, "BtnClose", {112, 112}, {-30, -30}, kRed, "X", nullptr, ShopButton("ui_btn_round"),
                            {1, 1});
    return close;
}

// The body fills the panel above its button row; offsetHeight is what
// the panel has around it.
engine::Text* Body(GameObject* panel, float top, float bottom, int fontSize) {
    GameObject* go = Node("Content", panel, {0, 0}, {0, 0});
    auto& rt = Stretch(*go);
    // The insets are measured from the panel's edges, so the upper corner takes negative values. A
    // panel 920 wide leaves 920 - 70 - 70 = 780 for the text.
    rt.SetOffsetMin({70, bottom});
    rt.SetOffsetMax({-70, -top});
    engine::Text* body = Label(go, "", fontSize, kBody, engine::TextAnchor::UpperCenter);
    // Best fit would change the font size to suit the box; with it off the text keeps fontSize.
    body->resizeTextForBestFit = false;
    return body;
}

// The constructor of this namespace-scope object runs during static initialisation, so the builder
// captures nothing and works on root alone.
const engine::TemplateRegistration noticeTemplate(NoticeDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<NoticeDialog>();
    GameObject* panel = GrowingPanel(root, {920, dialog->bgHeight});
    dialog->tfRoot = &panel->transform();
    // 84 above the text and 240 below it: the panel's offsetHeight of 324.
    dialog->contens = Body(panel, 84, 240, 46);
    // No click is bound here, unlike in the two templates below; the dialog receives the button
    // through yesBtn.
    dialog->yesBtn = BottomButton(panel, "BtnYes", 0, kGreen, "OK", "Language27", "ui_btn_green");
});

const engine::TemplateRegistration noWifiTemplate(NoWifiBox::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* box = root.AddComponent<NoWifiBox>();
    GameObject* panel = GrowingPanel(root, {900, 600});
    Picture(Node("Icon", panel, {150, 150}, {0, 150}), "ui_icon_wifi", kDialogBlue);
    // The top inset of 250 leaves room for the icon; at the starting height of 600 the text gets
    // 600 - 250 - 220 = 130.
    engine::Text* text = Body(panel, 250, 220, 46);
    text->text = "No network connection. Please check your network and try again.";
    Keyed(text, "Language124");
    // The handlers hold a Ref and test it, so a click after the box is gone does nothing.
    Ref<NoWifiBox> ref(box);
    MButton* retry = BottomButton(panel, "BtnRetry", 0, kGreen, "Retry", "", "ui_btn_green");
    retry->onClick.Add([ref](MButton* b) { if (ref) ref->ClickRetry(b); });
    CloseCorner(panel)->onClick.Add([ref](MButton* b) { if (ref) ref->ClickClose(b); });
});

const engine::TemplateRegistration retryTemplate(RetryDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<RetryDialog>();
    GameObject* panel = GrowingPanel(root, {900, 560});
    dialog->tfRoot = &panel->transform();
    dialog->msgTex = Body(panel, 90, 220, 46);
    Ref<RetryDialog> ref(dialog);
    // Two buttons 340 wide, set 400 apart, leave a gap of 60 between them.
    MButton* close = BottomButton(panel, "BtnClose", -200, kRed, "Close", "", "ui_btn_red");
    close->onClick.Add([ref](MButton* b) { if (ref) ref->ClickClose(b); });
    MButton* retry = BottomButton(panel, "BtnRetry", 200, kGreen, "Retry", "", "ui_btn_green");
    retry->onClick.Add([ref](MButton* b) { if (ref) ref->ClickRetry(b); });
});

}  // namespace
