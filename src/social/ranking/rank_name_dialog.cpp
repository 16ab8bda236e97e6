/*
 * Prices a rename, filters the typed name and passes it on for confirmation. The template at the
 * end builds the node tree and fills the dialog's references; Show then stores the caller's two
 * callbacks, and Start wires the handlers. End_Value and OnNameValidation both write user_name,
 * and an empty user_name keeps OnOkButtonClick from going on. SetRenameGold leaves the price in
 * renameCostGold for that same click. A separate small component keeps a star label in step with
 * the bag.
 */
#include "src/social/ranking/rank_name_dialog.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/log/log.h"
#include "engine/ui/utf8.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/logger.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/data/records_progress.h"
#include "src/economy/global.h"
#include "src/social/make_sure_rename_dialog.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mbutton.h"
#include "src/ui/mesh_effects.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/word_filter.h"

using engine::Ref;

namespace {

// The code points with the Unicode White_Space property, so a name of ideographic spaces (0x3000)
// counts as blank too. The zero-width space 0x200b lies just outside the range and counts as text.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Without the white space at either end.
std::string Trim(std::string_view text) {
    // begin starts at the far end and end at 0, so empty or all-blank text leaves begin >= end and
    // yields an empty string. For "  Ann Lee " begin becomes 2 and end 9, which keeps the inner
    // space.
    size_t begin = text.size(), end = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        // Next moves i past the whole code point, so both cuts fall between characters and never
        // inside a multi-byte one.
        if (!IsWhiteSpace(engine::utf8::Next(text, i))) {
            begin = std::min(begin, at);
            end = i;
        }
    }
    return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace

RankNameDialog* RankNameDialog::Show(std::function<void()> closeCallback, std::function<void()> okCallback) {
    auto* dialog = SceneMgr::AddTopNode<RankNameDialog>(TemplatePath);
    if (dialog) {
        // The callbacks are set only when a dialog was made; on a null result neither is kept.
        dialog->func_callback_close = std::move(closeCallback);
        dialog->func_callback_ok = std::move(okCallback);
    }
    return dialog;
}

int32_t RankNameDialog::RenameCost(const std::vector<int>& costs, int32_t count) {
    // This test also keeps a negative count from the cast below, where it would turn into a huge
    // index and charge the last price. With costs {0, 100, 200}, count 0 gives 0, count 1 gives
    // 100 and count 5 is held to index 2, giving 200.
    if (count <= 0) return 0;
    if (costs.empty()) {
        // Nothing to charge by: the rename is free, and the missing prices are worth a look.
        engine::LogWarning("ResetNameCostGold gives no price for a rename after the first; it costs 0");
        return 0;
    }
    const size_t index = std::min(static_cast<size_t>(count), costs.size() - 1);
    return costs[index];
}

void RankNameDialog::Start() {
    // Loaded before SetRenameGold runs below, since the price list comes from it; without it the
    // list is taken as empty.
    commonConst = ConfigManager::Instance().GetConfig<CommonConst>();
    // The click handlers hold a Ref and test it, so a click that comes after the dialog is gone
    // does nothing.
    Ref<RankNameDialog> self(this);
    if (MButton* ok = okButton.get()) ok->onClick.Add([self](MButton* b) {
        if (self) self->OnOkButtonClick(b);
    });
    if (MButton* close = closeButton.get()) close->onClick.Add([self](MButton* b) {
        if (self) self->OnCloseButtonClick(b);
    });
    if (engine::InputField* input = nameInputField.get()) {
        input->onValueChanged.Add(engine::Bind(this, &RankNameDialog::Changed_Value));
        input->onEndEdit.Add(engine::Bind(this, &RankNameDialog::End_Value));
    }
    _Open(nullptr);
    SetRenameGold();
}

void RankNameDialog::SetRenameGold() {
    const int32_t count = DB::Tmp ? DB::Tmp->RenameCount() : 0;
    const int32_t cost = RenameCost(commonConst ? commonConst->ResetNameCostGold : std::vector<int>{}, count);
    // Kept for OnOkButtonClick, so the confirmation is given the same price that is shown here.
    renameCostGold = cost;
    if (engine::GameObject* price = goldTextObj.get()) price->SetActive(cost > 0);
    if (engine::GameObject* caption = okButtonTextObj.get()) caption->SetActive(cost <= 0);
    if (engine::Text* t = goldText.get()) t->text = std::to_string(cost);
    // Holding exactly the price is enough: at a cost of 100, 100 leaves the button usable and 99
    // greys it.
    if (cost > 0 && DB::Bag && DB::Bag->GetProp(PropID::Money) < cost) {
        if (UIGrayscaleImage* image = okButtonImage.get()) image->SetGrayscale(true);
        if (MButton* ok = okButton.get()) ok->SetInteractable(false);
    }
}

void RankNameDialog::Changed_Value(const std::string& /*text*/) {}

void RankNameDialog::End_Value(const std::string& text) {
    Logs::Common()->Info("文本内容:{0}", text);
    // Tested here too, so a rejected name is never handed on whichever handler runs first.
    bool accepted = true;
    // CheckWord reports true for a blocked text, hence the negation. A field without a filter
    // component accepts what was typed.
    if (engine::InputField* input = nameInputField.get())
        if (auto* filter = input->gameObject()->GetComponent<Orvel::WordBlocker::BlockedTextInput>())
            accepted = !filter->GetFilter().CheckWord(text);
    // The name is stored trimmed, so input of blanks alone ends up empty and the OK button ignores
    // it.
    user_name = accepted ? Trim(text) : std::string();
}

void RankNameDialog::OnNameValidation(bool valid) {
    // A valid text needs nothing here, as End_Value is what stores the name.
    if (valid) return;
    user_name.clear();
    Global::ShowMsgTip("Language153");
    if (engine::InputField* input = nameInputField.get()) input->SetTextWithoutNotify("");
}

void RankNameDialog::OnOkButtonClick(MButton* /*button*/) {
    const UIGrayscaleImage* image = okButtonImage.get();
    // Closing() turns away a second click, which would otherwise open a second confirmation.
    if ((image && image->Grayscale()) || user_name.empty() || Closing()) return;
    // The OK callback is only handed on; this dialog never calls it itself.
    MakeSureRenameDialog::Show(user_name, renameCostGold, func_callback_ok);
    // Closed at once, without the motion and without the close callback.
    Close();
}

void RankNameDialog::OnCloseButtonClick(MButton* /*button*/) {
    // The guard keeps a repeated click from starting the close, with its callback, a second time.
    if (!Closing()) _Close(func_callback_close);
}

// ---- star counter ----

void UpdateSumStar::Awake() {
    DispatcherMgr::On("Update_SumStar", this, &UpdateSumStar::UpdateCount);
    DispatcherMgr::On("Update_Account", this, &UpdateSumStar::UpdateCount);
}

// The events only tell of later changes, so the first count is written here.
void UpdateSumStar::Start() { UpdateCount(); }

void UpdateSumStar::OnDestroy() {
    // Each Off names the same object and method as its On in Awake, so that no event reaches a
    // destroyed label.
    DispatcherMgr::Off("Update_SumStar", engine::Delegate<void()>(this, &UpdateSumStar::UpdateCount));
    DispatcherMgr::Off("Update_Account", engine::Delegate<void()>(this, &UpdateSumStar::UpdateCount));
}

void UpdateSumStar::UpdateCount() {
    if (engine::Text* t = ttNum.get()) t->text = std::to_string(DB::Bag ? DB::Bag->GetProp(PropID::Star) : 0);
}

// ---- template ----

namespace {

using namespace HudParts;
using engine::GameObject;

// Registered during static initialisation under the path that Show passes to AddTopNode. The
// builder must fill the dialog's references: the methods skip a null one silently, so a forgotten
// line shows up as a dead control.
const engine::TemplateRegistration nameDialogTemplate(RankNameDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<RankNameDialog>();
    GameObject* panel = Panel(root, {900, 700}, {0, 40});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {760, 90}, {0, 250}, "Choose your name", 56, kTitle);

    GameObject* field = Node("NameInput", panel, {720, 130}, {0, 70});
    Picture(field, "ui_slot", kWhite, true, kSliced);
    engine::Text* typed = Label(Node("Typed", field, {660, 100}, {0, 0}), "", 52, kBody,
                                engine::TextAnchor::MiddleLeft);
    // Typed markup stays visible as plain characters instead of styling the name.
    typed->supportRichText = false;
    engine::Text* hint = Label(Node("Placeholder", field, {660, 100}, {0, 0}), "Your name", 48,
                               {0.55f, 0.5f, 0.45f, 0.8f}, engine::TextAnchor::MiddleLeft);
    auto* input = field->AddComponent<engine::InputField>();
    input->textComponent = typed;
    input->placeholder = hint;
    input->characterLimit = 16;
    auto* filter = field->AddComponent<Orvel::WordBlocker::BlockedTextInput>();
    // The filter's verdict goes to OnNameValidation, which empties both the field and user_name on
    // a rejected name.
    filter->_onValidation.Add(engine::Bind(dialog, &RankNameDialog::OnNameValidation));
    dialog->nameInputField = input;

    // The OK button greys as a whole when the bag cannot pay.
    GameObject* ok = Node("OkButton", panel, {400, 140}, {0, -180});
    auto* okImage = ok->AddComponent<UIGrayscaleImage>();
    okImage->sprite = "ui_btn";
    okImage->type = kSliced;
    okImage->color = kGreen;
    okImage->raycastTarget = true;
    auto* okButton = ok->AddComponent<MButton>();
    okButton->m_touchAni = true;
    engine::Text* caption = Label(Node("Text", ok, {360, 110}, {0, 4}), "OK", 52, kWhite,
                                  engine::TextAnchor::MiddleCenter, kTextShadow);
    Keyed(caption, "Language27");
    dialog->okButton = okButton;
    dialog->okButtonImage = okImage;
    dialog->okButtonTextObj = caption->gameObject();
    // Price and caption share the middle of the button; SetRenameGold shows just one of them, the
    // price when the cost is above 0.
    GameObject* price = Node("GoldTextObj", ok, {300, 110}, {0, 4});
    Picture(Node("Coin", price, {70, 70}, {-90, 0}), "ui_coin", kYellow);
    dialog->goldText = Label(Node("GoldText", price, {180, 90}, {40, 0}), "0", 56, kWhite,
                             engine::TextAnchor::MiddleCenter, kTextShadow);
    dialog->goldTextObj = price;

    dialog->closeButton = Button(panel, "CloseButton", {112, 112}, {414, 304}, kRed, "X", nullptr,
                                 ShopButton("ui_btn_round"));
});

}  // namespace
