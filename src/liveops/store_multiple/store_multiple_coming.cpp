/*
 * Builds the announcement box in code and wires its two buttons: one has the shop service open the
 * shop and then closes the box, the other just closes it. The builder also hands the box its
 * number label, which Start fills in.
 */
#include "src/liveops/store_multiple/store_multiple_coming.h"

#include "engine/core/template.h"
#include "src/config/cf_const.h"
#include "src/ui/hud_parts.h"
#include "src/ui/language.h"

void StoreMultipleComing::Start() {
    // A storeMultiple of 1 is shown as 2; without a label nothing is written.
    if (engine::Text* text = _multiple.get()) LanguageExtend::SetLBy(text, cf_const::storeMultiple + 1);
}

void StoreMultipleComing::JumpStore(MButton* /*button*/) {
    engine::Service<IStoreMultipleShop>::Get().ClickBtnShop();
    Close();
}

void StoreMultipleComing::OnClickClose(MButton* /*button*/) { Close(); }

namespace {

using engine::GameObject;
using namespace HudParts;

void BuildStoreMultipleComing(GameObject& root) {
    Stretch(root);
    Mask(root, 0.8f);
    auto* box = root.AddComponent<StoreMultipleComing>();
    GameObject* panel = Panel(root, {900, 760}, {0, 40});
    Label(Node("Title", panel, {800, 100}, {0, 280}), "Shop Bonus", 60, kTitle);
    engine::Text* multiple = Label(Node("Multiple", panel, {800, 200}, {0, 60}), "", 56, kRed);
    Keyed(multiple, "Language2410");
    box->_multiple = multiple;
    engine::Ref<StoreMultipleComing> ref(box);
    MButton* go = Button(panel, "BtnStore", {400, 140}, {0, -220}, kGreen, "To the Shop", nullptr, kDialogButton);
    // The Ref turns null once the box is gone, so a late click does nothing.
    go->onClick.Add([ref](MButton* b) {
        if (ref) ref->JumpStore(b);
    });
    MButton* close = Button(panel, "BtnClose", {100, 100}, {400, 330}, kRed, "X");
    close->onClick.Add([ref](MButton* b) {
        if (ref) ref->OnClickClose(b);
    });
}

const engine::TemplateRegistration comingTemplate(StoreMultipleComing::TemplatePath, BuildStoreMultipleComing);

}  // namespace
