/*
 * Asks the player to confirm a new name, takes the price and stores the name. Show creates the
 * dialog and hands it the name, the price and the callback; this has to happen before Start, which
 * reads those fields once to fill the texts. OkButtonClick checks the gold, then charges, logs and
 * stores in a fixed order, closes with the callback and announces the change. The template at the
 * end builds the nodes and sets the references that Start uses.
 */
#include "src/social/make_sure_rename_dialog.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/prefs/pref_store.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/shop_services.h"
#include "src/gameplay/game.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using engine::Ref;

MakeSureRenameDialog* MakeSureRenameDialog::Show(const std::string& newName, int32_t costGold,
                                                 std::function<void()> okCallback) {
    auto* dialog = SceneMgr::AddTopNode<MakeSureRenameDialog>(TemplatePath);
    // When no dialog could be added the callback is dropped and the caller gets null.
    if (dialog) dialog->SetRenameMakeSure(newName, costGold, std::move(okCallback));
    return dialog;
}

// Stores the values without touching the texts. A call after Start would leave the old name on
// screen while OK used the new one.
void MakeSureRenameDialog::SetRenameMakeSure(const std::string& newName, int32_t costGold,
                                             std::function<void()> onOkCallBack) {
    _newName = newName;
    _renameCostGold = costGold;
    _okCallBack = std::move(onOkCallBack);
}

void MakeSureRenameDialog::Start() {
    _Open(nullptr);
    // The button handlers test this Ref before each call, so they do nothing once the dialog is
    // gone.
    Ref<MakeSureRenameDialog> self(this);
    if (MButton* ok = okButton.get()) ok->onClick.Add([self](MButton* b) {
        if (self) self->OkButtonClick(b);
    });
    if (MButton* close = closeButton.get()) close->onClick.Add([self](MButton* b) {
        if (self) self->OnCancelButtonClick(b);
    });
    if (engine::Text* t = newNameText.get()) t->text = _newName;
    // A price of 0 or less means a free rename. At 0 the button shows its plain caption, at 100
    // the coin group with "100".
    const bool priced = _renameCostGold > 0;
    if (engine::GameObject* price = goldTextObj.get()) price->SetActive(priced);
    if (engine::GameObject* caption = okButtonTextObj.get()) caption->SetActive(!priced);
    if (engine::Text* t = goldText.get()) t->text = std::to_string(_renameCostGold);
}

void MakeSureRenameDialog::OkButtonClick(MButton* /*mButton*/) {
    // A second tap while the dialog closes must not charge again.
    if (Closing() || !DB::Bag || !DB::Account || !DB::Tmp) return;
    // With a price of 100, a bag of 99 opens the store and exactly 100 passes. Nothing has changed
    // at this point and the dialog stays open, so the player can tap OK again after buying.
    if (_renameCostGold > 0 && DB::Bag->GetProp(PropID::Money) < _renameCostGold) {
        engine::Service<IStoresDialogs>::Get().PopStoreDialog(GiftTriggerType::Gold, false, false);
        return;
    }
    {
        // The price, the name and the count are stored together: a kill between them loses none.
        engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
        // A free rename passes 0 here.
        DB::Bag->Modify(PropID::Money, -_renameCostGold, "Revive", "");
        // The event has to be built before the two writes below: NameBefore reads the old name,
        // and Times is the count without this rename.
        LogEvent::I()
            .Track("Name_Custom")
            .Add("NameBefore", DB::Account->GetName())
            .Add("NamePresent", _newName)
            .Add("Times", DB::Tmp->RenameCount())
            .Add("CustomType", _renameCostGold > 0 ? "Gold" : "Free")
            .CommonAttr(true)
            .ResourceVersion()
            .Send(false);
        DB::Account->Name(_newName);
        DB::Tmp->RenameCount(DB::Tmp->RenameCount() + 1);
    }
    // Comes after the store, because the nickname is read back from the account record.
    LogEvent::I().Track("").Add("nickname", DB::Account->GetName()).UserSet();
    // The dialog must outlive this call, since it is the sender of the event dispatched next.
    _Close(_okCallBack);
    Orvel::EventSystem::EventDispatcher::DispatchEvent(
        this, Orvel::EventSystem::Witness<Orvel::Tessarine::GamePlay::Game::ChangeUserName>::_);
}

void MakeSureRenameDialog::OnCancelButtonClick(MButton* /*mButton*/) {
    // A tap during the closing animation or after OK must not start a second close.
    if (!Closing()) _Close(nullptr);
}

namespace {

using namespace HudParts;
using engine::GameObject;

const engine::TemplateRegistration renameTemplate(MakeSureRenameDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.7f);
    auto* dialog = root.AddComponent<MakeSureRenameDialog>();
    GameObject* panel = Panel(root, {900, 620}, {0, 40});
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {760, 90}, {0, 210}, "Change your name to", 52, kTitle);
    dialog->newNameText = TextNode("NewName", panel, {760, 110}, {0, 80}, "", 64, kDialogBlue);

    // Button hands its caption back through this pointer, which then serves to key the text and to
    // find the object that Start shows or hides.
    engine::Text* caption = nullptr;
    dialog->okButton = Button(panel, "OkButton", {400, 140}, {0, -170}, kGreen, "OK", &caption, kDialogButton);
    Keyed(caption, "Language27");
    dialog->okButtonTextObj = caption->gameObject();
    // The price group sits on the OK button over the plain caption, which is why Start keeps just
    // one of the two active.
    GameObject* price = Node("GoldTextObj", dialog->okButton->gameObject(), {300, 110}, {0, 4});
    Picture(Node("Coin", price, {70, 70}, {-90, 0}), "ui_coin", kYellow);
    // The "0" stands until Start writes the real price.
    dialog->goldText = Label(Node("GoldText", price, {180, 90}, {40, 0}), "0", 56, kWhite,
                             engine::TextAnchor::MiddleCenter, kTextShadow);
    dialog->goldTextObj = price;

    dialog->closeButton = Button(panel, "CloseButton", {112, 112}, {414, 264}, kRed, "X", nullptr,
                                 ShopButton("ui_btn_round"));
});

}  // namespace
