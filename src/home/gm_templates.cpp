// The debug layer's template: the command list on the left, the chosen
// command's description, inputs and "set" button on the right, and the
// user-label editor under them. Laid out at the 1080 x 1920 reference.
#include "engine/core/template.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "src/home/gm_tools.h"
#include "src/ui/hud_parts.h"

namespace {

using engine::GameObject;
using namespace HudParts;

const glm::vec4 kDark{0.14f, 0.16f, 0.22f, 0.96f};
const glm::vec4 kItem{0.26f, 0.30f, 0.40f, 1.0f};
const glm::vec4 kItemOn{0.98f, 0.62f, 0.18f, 1.0f};
const glm::vec4 kField{0.95f, 0.95f, 0.97f, 1.0f};

// A vertical list: a masked scroll view whose content grows with its rows.
GameObject* ScrollList(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos, float spacing) {
    GameObject* go = Node(name, parent, size, pos);
    Picture(go, "ui_panel", {0, 0, 0, 0.25f}, true, kSliced);
    // Returns the scroll view's content, not the node made above: rows have to be added to the
    // content to be laid out and scrolled.
    return UITemplate::MakeVerticalScroll(*go, spacing).content;
}

// Builds a one-piece input: a background, the typed text and a "..." hint in the same place. Both
// texts are 30 narrower and 20 lower than the field, so a field of 560 x 80 has a text area of 530
// x 60, with 15 free at each side and 10 above and below.
engine::InputField* Field(GameObject* parent, const std::string& name, glm::vec2 size, glm::vec2 pos) {
    GameObject* field = Node(name, parent, size, pos);
    Picture(field, "ui_slot", kField, true, kSliced);
    engine::Text* typed = Label(Node("Typed", field, size - glm::vec2(30, 20), {0, 0}), "", 40, kBody,
                                engine::TextAnchor::MiddleLeft);
    // Markup typed into a field shows as plain characters instead of styling the text.
    typed->supportRichText = false;
    engine::Text* hint = Label(Node("Placeholder", field, size - glm::vec2(30, 20), {0, 0}), "...", 36,
                               {0.55f, 0.5f, 0.45f, 0.8f}, engine::TextAnchor::MiddleLeft);
    auto* input = field->AddComponent<engine::InputField>();
    input->textComponent = typed;
    input->placeholder = hint;
    return input;
}

// A row for the command list, handed over as a template object and not registered under a path.
// Its toggle gets no group here; the group goes to GMItemsController separately.
engine::Template CommandItem() {
    return engine::Template("GMItem", [](GameObject& root) {
        root.UseTransform<engine::RectTransform>().SetSizeDelta({400, 76});
        engine::Image* face = Picture(&root, "ui_btn", kItem, true, kSliced);
        auto* toggle = root.AddComponent<engine::Toggle>();
        auto* item = root.AddComponent<GMItem>();
        item->_toggle = toggle;
        item->_title = Label(Node("Title", &root, {380, 64}, {0, 0}), "", 32, kWhite);
        engine::Ref<engine::Image> faceRef(face);
        // The face starts in the off colour and is repainted by value changes. The handler holds a
        // reference and checks it, since the image may be gone when the toggle fires.
        toggle->onValueChanged.Add([faceRef](bool on) {
            if (engine::Image* f = faceRef.get()) f->color = on ? kItemOn : kItem;
        });
    });
}

// One row of the label editor. In its width of 560, from -280 to 280, the label covers -275 to
// -75, the field -70 to 150 and the button 165 to 275, so a wider part would run into its
// neighbour.
engine::Template LabelItem() {
    return engine::Template("GMUserLabelItem", [](GameObject& root) {
        root.UseTransform<engine::RectTransform>().SetSizeDelta({560, 70});
        auto* item = root.AddComponent<GMUserLabelItem>();
        item->userLabelText = Label(Node("Label", &root, {200, 60}, {-175, 0}), "", 30, kWhite,
                                    engine::TextAnchor::MiddleLeft);
        item->valueInputField = Field(&root, "Value", {220, 62}, {40, 0});
        item->changeButton = Button(&root, "BtnChange", {110, 62}, {220, 0}, kBlue, "Set", nullptr);
    });
}

// Builds the whole layer and stores the parts GMDialog works with in its fields as they are made.
// The panel is 1040 wide, -520 to 520: the command list covers -500 to -80 and the command side
// -75 to 505, so neither column can grow without moving the other.
void BuildGMLayer(GameObject& root) {
    Stretch(root);
    Mask(root, 0.6f);
    auto* dialog = root.AddComponent<GMDialog>();
    GameObject* panel = Node("Root", &root, {1040, 1500}, {0, 20});
    Picture(panel, "ui_panel", kDark, true, kSliced);
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {700, 90}, {0, 690}, "GM", 60, kWhite);
    MButton* close = Button(panel, "BtnClose", {100, 100}, {460, 690}, kRed, "X", nullptr);
    // Shared by the close and set handlers, which do nothing once the dialog is gone.
    engine::Ref<GMDialog> ref(dialog);
    close->onClick.Add([ref](MButton*) {
        if (GMDialog* d = ref.get()) d->CloseDialog();
    });

    // The command list: one toggle per command, the first one on.
    GameObject* listContent = ScrollList(panel, "Commands", {420, 1300}, {-290, -40}, 6);
    // Sits on the list's content, the parent meant for the rows, and is passed to the controller
    // along with the row template.
    auto* group = listContent->AddComponent<engine::ToggleGroup>();
    auto* items = panel->AddComponent<GMItemsController>();
    items->item = CommandItem();
    items->toggleGroup = group;
    items->scrollContent = listContent;

    // The chosen command.
    GameObject* side = Node("Command", panel, {580, 1300}, {215, -40});
    dialog->_des = Label(Node("Des", side, {560, 330}, {0, 470}), "", 30, kWhite, engine::TextAnchor::UpperLeft);
    dialog->_title1 = Label(Node("Title1", side, {560, 50}, {0, 270}), "", 34, kGold, engine::TextAnchor::MiddleLeft);
    dialog->_input1 = Field(side, "Input1", {560, 80}, {0, 210});
    // The second title and input hang under one node, so switching _inputFile shows or hides both
    // together.
    GameObject* second = Node("InputFile", side, {560, 140}, {0, 90});
    dialog->_inputFile = second;
    dialog->_title2 = Label(Node("Title2", second, {560, 50}, {0, 40}), "", 34, kGold, engine::TextAnchor::MiddleLeft);
    dialog->_input2 = Field(second, "Input2", {560, 80}, {0, -20});
    MButton* set = Button(side, "BtnSet", {300, 100}, {0, -30}, kGreen, "Set", nullptr, kDialogButton);
    set->onClick.Add([ref](MButton*) {
        if (GMDialog* d = ref.get()) d->SetInfo();
    });

    // The label editor, shown for the label command only.
    GameObject* editor = Node("UserLabelScroll", side, {580, 520}, {0, -380});
    GameObject* labelContent = ScrollList(editor, "Labels", {580, 420}, {0, 40}, 4);
    auto* scroll = editor->AddComponent<GMUserLabelScroll>();
    scroll->item = LabelItem();
    scroll->content = labelContent;
    scroll->allChangeButton = Button(editor, "BtnAllChange", {300, 80}, {0, -215}, kOrange, "Set all", nullptr);
    dialog->_userLabelScroll = editor;
    // Switched off once its row template, content and button are in place; _userLabelScroll is the
    // handle for showing it.
    editor->SetActive(false);
}

// Ties BuildGMLayer to GMDialog::Path during static initialisation, so the layer is made by
// instantiating that path.
const engine::TemplateRegistration gmLayer(GMDialog::Path, BuildGMLayer);

}  // namespace
