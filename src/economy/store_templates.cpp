// The store pop-up and its cells, at the 1080 x 1920 reference.
#include <string>

#include "engine/core/template.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "src/economy/store_dialog.h"
#include "src/ui/hud_parts.h"

namespace {

using namespace HudParts;
using engine::GameObject;
using engine::Ref;

constexpr glm::vec2 kCell{320, 380};

// A cell: name, goods, discount label, price button.
StoreItem* Cell(GameObject& root, int storeIndex, bool gift) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta(kCell);
    Picture(&root, "ui_panel", {1.0f, 0.98f, 0.92f, 1.0f}, false, kSliced);
    auto* item = root.AddComponent<StoreItem>();
    item->storeIndex = storeIndex;
    item->nameTx = Label(Node("Name", &root, {300, 60}, {0, 150}), "", 36, kTitle);
    GameObject* goods = Node("Items", &root, {300, 200}, {0, 45});
    item->itemsTran = &goods->UseTransform<engine::RectTransform>();
    GameObject* coin = Node("Coin", goods, {300, 70}, {0, 50});
    Picture(Node("Icon", coin, {60, 60}, {-90, 0}), "ui_coin", kGold);
    item->coinInfo.obj = coin;
    item->coinInfo.numTex = Label(Node("Num", coin, {180, 60}, {40, 0}), "", 44, kTitle);
    GameObject* energy = Node("Energy", goods, {300, 60}, {0, -10});
    Picture(Node("Icon", energy, {50, 50}, {-90, 0}), "ui_round", kRed);
    item->strengthInfo.obj = energy;
    item->strengthInfo.numTex = Label(Node("Num", energy, {180, 50}, {40, 0}), "", 36, kBody);
    energy->SetActive(false);
    for (int i = 0; i < 3; ++i) {
        GameObject* p = Node("Prop" + std::to_string(i), goods, {90, 70}, {-100.0f + 100.0f * i, -70});
        StoreItem::PropInfo info;
        info.obj = p;
        info.icon = Picture(Node("Icon", p, {50, 50}, {0, 10}), "", kLightBlue);
        info.numTex = Label(Node("Num", p, {90, 30}, {0, -25}), "", 26, kBody);
        item->pInfos.push_back(info);
        p->SetActive(false);
    }
    GameObject* adsMark = Node("Ads", &root, {260, 40}, {0, -60});
    item->ads = adsMark;
    item->adsObj = adsMark;
    Label(adsMark, "No ads", 30, kRed);
    adsMark->SetActive(false);
    GameObject* discount = Node("Discount", &root, {150, 50}, {-85, 165});
    Picture(discount, "", kRed);
    item->discountObj = discount;
    item->discountValue = Label(discount, "", 26, kWhite);
    discount->SetActive(false);
    if (!gift) {
        // A direct purchase's own icon; shown once one is loaded into it.
        GameObject* icon = Node("PropsIcon", &root, {90, 90}, {110, 100});
        item->propsIcon = Picture(icon, "", kWhite);
        icon->SetActive(false);
    }
    if (gift) {
        GameObject* original = Node("Original", &root, {240, 40}, {0, -100});
        item->originalPriceTex = Label(original, "", 30, kBody);
        item->cdTex = Label(Node("Countdown", &root, {240, 36}, {0, 115}), "", 28, kRed);
    }
    engine::Text* price = nullptr;
    MButton* buy = Button(&root, "BuyBtn", {240, 100}, {0, -145}, kGreen, "", &price, ShopButton("ui_btn_green"));
    item->buyBtn = buy;
    item->priceTex = price;
    Ref<StoreItem> ref(item);
    buy->onClick.Add([ref](MButton* b) {
        if (ref) ref->Buy(b);
    });
    return item;
}

void DirectCell(GameObject& root) { Cell(root, -1, false); }
void GiftCell(GameObject& root) { Cell(root, -1, true); }

const engine::TemplateRegistration directCell("Prefabs/UI/Store/StoreDirectItem", DirectCell);
const engine::TemplateRegistration gift1("Prefabs/UI/Store/StorePropGift1", GiftCell);
const engine::TemplateRegistration gift2("Prefabs/UI/Store/StorePropGift2", GiftCell);

GameObject* Row(GameObject* content, const std::string& name) {
    GameObject* row = Node(name, content, {1000, kCell.y}, {0, 0});
    auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
    layout->spacing = 20;
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    return row;
}

void FreeGoldCell(GameObject* parent) {
    GameObject* root = Node("FreeGold", parent, kCell, {0, 0});
    Picture(root, "ui_panel", {0.9f, 0.97f, 1.0f, 1.0f}, false, kSliced);
    auto* item = root->AddComponent<StoreFreeGoldItem>();
    Label(Node("Name", root, {300, 60}, {0, 150}), "Free gold", 36, kTitle);
    Picture(Node("Coin", root, {110, 110}, {0, 60}), "ui_coin", kGold);
    item->_rewardTex = Label(Node("Reward", root, {300, 50}, {0, -20}), "", 40, kTitle);
    item->_numTex = Label(Node("Left", root, {300, 40}, {0, -60}), "", 28, kBody);
    GameObject* timeRoot = Node("TimeLeft", root, {300, 40}, {0, 115});
    item->_timeLeftRoot = timeRoot;
    item->_timeLeftText = Label(timeRoot, "", 28, kRed);
    MButton* watch = Button(root, "BtnAd", {240, 100}, {0, -145}, kBlue, "Watch", nullptr, ShopButton("ui_btn_blue"));
    item->_buttonImage = watch->gameObject()->GetComponent<engine::Image>();
    Ref<StoreFreeGoldItem> ref(item);
    watch->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickAd(b);
    });
}

const engine::TemplateRegistration storeTemplate(StoreDialog::TemplatePath, [](GameObject& root) {
    Stretch(root);
    Mask(root, 0.8f);
    auto* dialog = root.AddComponent<StoreDialog>();
    dialog->directGiftPrefab = engine::Template::Find("Prefabs/UI/Store/StoreDirectItem");
    dialog->directGoldGiftPrefab = dialog->directGiftPrefab;
    GameObject* panel = GrowingPanel(root, {1040, 1800}, {0, 0});
    dialog->tfRoot = &panel->transform();
    Label(Node("Title", panel, {700, 100}, {0, 830}), "Shop", 80, kTitle);
    GameObject* view = Node("Viewport", panel, {1000, 1500}, {0, 20});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    Picture(view, "", {1, 1, 1, 0.01f}, true);
    GameObject* content = Node("Content", view, {1000, 1500}, {0, 0}, kTop, kTop);
    auto* list = content->AddComponent<engine::VerticalLayoutGroup>();
    list->spacing = 20;
    list->childForceExpandHeight = false;
    content->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = &content->UseTransform<engine::RectTransform>();
    dialog->content = content;
    GameObject* first = Row(content, "GoldRow1");
    FreeGoldCell(first);
    for (int id : {1, 2}) Cell(*Node("Gold" + std::to_string(id), first, kCell, {0, 0}), id, false);
    GameObject* second = Row(content, "GoldRow2");
    for (int id : {4, 5, 6}) Cell(*Node("Gold" + std::to_string(id), second, kCell, {0, 0}), id, false);
    dialog->_giftRoot = Row(content, "GiftRoot");
    dialog->directGiftRoot = Row(content, "DirectGiftRoot");
    dialog->directGoldGiftRoot = Row(content, "DirectGoldGiftRoot");
    dialog->_battlePassRoot = Row(content, "BattlePassRoot");
    GameObject* btns = Node("Btns", panel, {10, 10}, {0, 0});
    dialog->btns = btns;
    MButton* restore = Button(panel, "BtnRestore", {360, 110}, {-250, -820}, kBlue, "Restore", nullptr,
                              ShopButton("ui_btn_blue"));
    MButton* close = Button(panel, "BtnClose", {112, 112}, {-30, -30}, kRed, "X", nullptr, ShopButton("ui_btn_round"),
                            {1, 1});
    dialog->closeBtn = close;
    Ref<StoreDialog> ref(dialog);
    close->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickClose(b);
    });
    restore->onClick.Add([ref](MButton* b) {
        if (ref) ref->ClickBtnResumePurchase(b);
    });
});

}  // namespace
