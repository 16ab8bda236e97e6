/*
 * Shows one gift as a panel of identical rows and starts its purchase from any of them. Start
 * fills the rows from _gift, so that field must be set before then; a successful purchase of the
 * same store row fills them again. Filling is therefore written to be repeatable: each row looks
 * up its store row anew and clears its old cells first. Buy either shows the tip for a locked row
 * or hands the store row to the purchase manager behind a waiting layer. The builders at the end
 * create the rows hidden, and they appear only once a gift is there.
 */
#include "src/economy/gift_prop_dialog.h"

#include "engine/core/game_object.h"
#include "engine/core/service.h"
#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "engine/ui/layout.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/gift_pop.h"
#include "src/economy/shop_services.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"
#include "src/ui/scene_mgr.h"

// ---- tip ------------------------------------------------------------------------------

void GiftTipsDialog::Show(engine::Transform* tf) {
    engine::RectTransform* bg = ImaggeBg.get();
    // Without a target the bubble keeps its built position in the centre.
    if (!bg || !tf) return;
    // The target lives under another parent, so its world position is converted first. A target at
    // local (280, 100) puts the bubble at (280, 40).
    glm::vec3 local = transform().InverseTransformPoint(tf->position());
    local.y -= 60;
    bg->SetAnchoredPosition({local.x, local.y});
}

void GiftTipsDialog::OnClickClose(MButton* /*button*/) { engine::Destroy(gameObject()); }

// ---- one row --------------------------------------------------------------------------

void GiftPropDialogItem::Awake() {
    engine::Ref<GiftPropDialogItem> self(this);
    if (BtnBuy) BtnBuy->onClick.Add([self](MButton* b) { if (self) self->Buy(b); });
}

void GiftPropDialogItem::Init(std::shared_ptr<const ::Gift> gift, int stroreIndex) {
    _gift = std::move(gift);
    _storeInfo = StoreRef::Find(stroreIndex);
    if (cellItem) cellItem->SetActive(false);
    // Price only decides whether the row can be bought; the text shown is the dollar amount from
    // UsDollor. A row with no store entry or an empty Price loses its button.
    const bool priced = _storeInfo && !_storeInfo->Price.empty();
    if (!priced) {
        if (BtnBuy) BtnBuy->gameObject()->SetActive(false);
    } else if (priceTxt) {
        priceTxt->text = engine::text::Format("${0}", _storeInfo->UsDollor());
    }
    UpdateItems();
    UpdateStatus();
}

void GiftPropDialogItem::ClearItems() {
    engine::Transform* root = tfItemsRoot.get();
    if (!root) return;
    engine::GameObject* go = root->gameObject();
    // Goes from the last child to the first, so the indexes still to come stay valid even if a
    // destroyed child leaves the list at once. With three children it visits 2, 1, 0; with none
    // the loop doesn't run, and the unsigned i never drops below zero.
    for (size_t i = go->childCount(); i > 0; --i) engine::Destroy(go->child(i - 1));
}

void GiftPropDialogItem::UpdateItems() {
    // Comes before the gift check, so a row without a gift ends up empty, and a second fill
    // doesn't double the cells.
    ClearItems();
    if (!_gift || !tfItemsRoot) return;
    const std::string& items = _gift->Items;
    size_t start = 0;
    while (start <= items.size()) {
        // find gives npos after the last '|', and the min turns that into the string's end. In
        // "3:1|x|5:2" the middle piece has no colon and is skipped, leaving two cells.
        const size_t end = std::min(items.find('|', start), items.size());
        const std::string piece = items.substr(start, end - start);
        const size_t colon = piece.find(':');
        int32_t id = 0;
        int32_t count = 0;
        if (colon != std::string::npos && engine::text::TryParseInt(piece.substr(0, colon), id) &&
            engine::text::TryParseInt(piece.substr(colon + 1), count)) {
            if (engine::GameObject* cell = engine::Instantiate(GiftPopItem::TemplatePath, tfItemsRoot->gameObject())) {
                cell->SetActive(true);
                if (auto* item = cell->GetComponent<GiftPopItem>()) item->Init(id, count);
            }
        }
        start = end + 1;
    }
}

void GiftPropDialogItem::UpdateStatus() {
    if (ImageLock) ImageLock->SetActive(false);
    if (ImageBuy) ImageBuy->SetActive(false);
    // Can only bring the button back, under the same condition Init uses to hide it, so an
    // unpriced row stays without one.
    if (BtnBuy && _storeInfo && !_storeInfo->Price.empty()) BtnBuy->gameObject()->SetActive(true);
}

// A locked row stops at the tip, before any store call or event. A null btn is allowed and leaves
// the tip unplaced.
void GiftPropDialogItem::Buy(MButton* btn) {
    if (!bIsUnlock) {
        if (auto* tip = SceneMgr::AddTopNode<GiftTipsDialog>(GiftTipsDialog::TemplatePath))
            tip->Show(btn ? &btn->transform() : nullptr);
        return;
    }
    if (!_storeInfo) return;
    // The waiting layer may call back after this row is gone, so the lambda tests a Ref before
    // touching it.
    engine::Ref<GiftPropDialogItem> self(this);
    SceneMgr::OpenWaiting(30, 0, [self] {
        if (self && self->stopCloseCallback) self->stopCloseCallback(false);
    });
    // Sent before Buy, so that a refused purchase can follow it with false and the two arrive in
    // order.
    if (stopCloseCallback) stopCloseCallback(true);
    LogEvent::I().Track("Shoping_Commodity_Click").Add("Commodity_ID", _storeInfo->ProductId()).IsNew().ResourceVersion().AddGiftStall().Send(false);
    // On refusal the waiting layer is removed here and the events below are skipped. Otherwise the
    // layer stays up when this method returns.
    if (!engine::Service<IIAPManager>::Get().Buy(*_storeInfo)) {
        SceneMgr::CloseWaiting();
        if (stopCloseCallback) stopCloseCallback(false);
        return;
    }
    LogEvent::I().Track("Shoping_Commodity_Buy").Add("Commodity_ID", _storeInfo->ProductId()).IsNew().ResourceVersion().AddGiftStall().Send(false);
    if (_storeInfo->DirectPurchase && DirectPurchaseRef::Instance().IsAdsDirectPurchase(_storeInfo->DirectPurchase->Id))
        LogEvent::I().Ads_NoAdsOpen("Shop");
}

// ---- the panel ------------------------------------------------------------------------

engine::Ref<GiftPropDialog>& GiftPropDialog::ins() {
    static engine::Ref<GiftPropDialog> live;
    return live;
}

void GiftPropDialog::Awake() {
    DialogShow::Awake();
    // The latest panel takes the reference over; OnDestroy clears it only if no other has done so
    // since.
    ins() = engine::Ref<GiftPropDialog>(this);
}

void GiftPropDialog::Start() {
    DialogShow::Start();
    UpdateItems();
    // Registered with a bare this, so OnDestroy must remove exactly the same event and method
    // pair.
    DispatcherMgr::On("BuySuccessCallBack", this, &GiftPropDialog::OnBuySuccess);
}

// Without a gift the rows stay inactive as built. Otherwise each row gets the same gift and store
// id, and _storeId is kept for OnBuySuccess to compare.
void GiftPropDialog::UpdateItems() {
    if (!_gift) return;
    _storeId = _gift->StoreId;
    for (const engine::Ref<GiftPropDialogItem>& item : items) {
        if (!item) continue;
        item->gameObject()->SetActive(true);
        item->Init(_gift, _storeId);
    }
}

void GiftPropDialog::OnBuySuccess(StoreInfo storeInfo) {
    // The event reports purchases from elsewhere too: a panel for store row 12 ignores one of row
    // 15.
    if (storeInfo.Id() == _storeId) UpdateItems();
}

void GiftPropDialog::ClickClose(MButton* /*button*/) { Close(); }

void GiftPropDialog::Close() {
    // Runs before the close is requested, so the callback can still read the panel.
    if (func_close) func_close();
    _Close(nullptr);
}

void GiftPropDialog::OnDestroy() {
    DialogShow::OnDestroy();
    DispatcherMgr::Off("BuySuccessCallBack", this, &GiftPropDialog::OnBuySuccess);
    if (ins().get() == this) ins() = engine::Ref<GiftPropDialog>();
    tw.Kill(false);
}

// ---- templates ------------------------------------------------------------------------

namespace {

using namespace HudParts;
using engine::GameObject;

void BuildTip(GameObject& root) {
    Stretch(root);
    auto* tip = root.AddComponent<GiftTipsDialog>();
    // A tap anywhere closes it.
    Picture(&root, "", {0, 0, 0, 0}, true);
    auto* closer = root.AddComponent<MButton>();
    engine::Ref<GiftTipsDialog> ref(tip);
    closer->onClick.Add([ref](MButton* b) { if (ref) ref->OnClickClose(b); });
    GameObject* bubble = Node("ImaggeBg", &root, {420, 120}, {0, 0});
    Picture(bubble, "ui_banner", kShade, false, kSliced);
    // The cast is unchecked and relies on Node creating its objects with a RectTransform, which
    // Show needs for the anchored position.
    tip->ImaggeBg = static_cast<engine::RectTransform*>(&bubble->transform());
    tip->TextTips = TextNode("TextTips", bubble, {400, 100}, {0, 0}, "Unlocks soon", 36, kWhite);
}

void BuildPanel(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* panel = root.AddComponent<GiftPropDialog>();
    GameObject* face = Panel(root, {920, 1100}, {0, 20}, kSliced);
    panel->tfRoot = &face->transform();
    panel->titleTex = TextNode("Title", face, {760, 110}, {0, 470}, "", 64, kTitle);
    panel->timerTxt = TextNode("TimerTxt", face, {400, 60}, {0, 390}, "", 40, kBody);
    for (int k = 0; k < 3; ++k) {
        // The rows are centred at 220, -70 and -360. A step of 290 with a height of 260 leaves 30
        // between them, and the last one ends at -490, inside the panel's lower edge at -550.
        GameObject* row = Node("Item" + std::to_string(k), face, {840, 260}, {0, 220.0f - 290.0f * static_cast<float>(k)});
        Picture(row, "ui_cell", {0.97f, 0.90f, 0.78f, 1.0f}, false, kSliced);
        auto* item = row->AddComponent<GiftPropDialogItem>();
        GameObject* cells = Node("Items", row, {520, 220}, {-140, 0});
        auto* layout = cells->AddComponent<engine::HorizontalLayoutGroup>();
        layout->spacing = 10;
        item->tfItemsRoot = &cells->transform();
        // Placed on the row instead of under Items, because ClearItems destroys everything below
        // Items.
        item->cellItem = engine::Instantiate(GiftPopItem::TemplatePath, row);
        engine::Text* price = nullptr;
        item->BtnBuy = Button(row, "BtnBuy", {240, 120}, {280, 0}, kGreen, "", &price, kDialogButton);
        item->priceTxt = price;
        item->ImageMore = Node("ImageMore", row, {60, 60}, {380, 100});
        // The lock and the check mark share the buy button's position, so UpdateStatus has to hide
        // both to leave the button visible.
        item->ImageLock = Node("ImageLock", row, {80, 80}, {280, 0});
        Picture(item->ImageLock.get(), "", kShade);
        item->ImageBuy = Node("ImageBuy", row, {80, 80}, {280, 0});
        Picture(item->ImageBuy.get(), "icon_check", kGreen);
        panel->items.emplace_back(item);
        // UpdateItems switches the row on when there is a gift to show.
        row->SetActive(false);
    }
    engine::Text* x = nullptr;
    MButton* close = Button(face, "CloseBtn", {112, 112}, {420, 510}, kRed, "X", &x, kDialogButton);
    engine::Ref<GiftPropDialog> ref(panel);
    close->onClick.Add([ref](MButton* b) { if (ref) ref->ClickClose(b); });
}

// Both paths are registered during static initialization, so the tip can be opened by Buy without
// further setup.
const engine::TemplateRegistration tip(GiftTipsDialog::TemplatePath, BuildTip);
const engine::TemplateRegistration panel(GiftPropDialog::TemplatePath, BuildPanel);

}  // namespace
