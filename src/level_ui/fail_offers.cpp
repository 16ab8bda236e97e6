/*
 * Sells a gift pack to a player who keeps failing, as a popup box and as a banner to be placed in
 * another screen. Both ask the gift manager for the pack of the current gear, find its store
 * entry, show its items and price, and buy through BuyGift. Closing the box without buying is the
 * give-up path: it pays the energy for the attempt and then replays or leaves the level. The
 * builders at the end create the backgrounds and cells that Start and Awake later select by gear
 * and item count.
 */
#include "src/level_ui/fail_offers.h"

#include <algorithm>
#include <map>

#include "engine/core/game_object.h"
#include "engine/text/format.h"
#include "engine/text/number.h"
#include "engine/ui/layout.h"
#include "src/core/dispatcher_mgr.h"
#include "src/economy/economy_services.h"
#include "src/economy/energy_manager.h"
#include "src/economy/global.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/ui/hud_parts.h"
#include "src/service/log_event.h"
#include "src/ui/audio_mgr.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/ui_services.h"

using Orvel::Tessarine::GamePlay::GameManager;

namespace {

AnalyticsStoreItem Report(const StoreInfo& info, const std::shared_ptr<const ::Gift>& gift) {
    // A missing gift is reported with an empty name, while the product id and price come from the
    // store entry.
    return AnalyticsStoreItem{gift ? gift->Name : std::string(), info.ProductId(), info.UsDollor()};
}

// Empty pieces are kept, so the result has at least one element: "1:5|2:3" gives two pieces,
// "1:5|" gives "1:5" and an empty one, and an empty text gives one empty piece.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// The pack of the current gear with its store entry; none below gear 1.
bool FindPack(std::shared_ptr<const ::Gift>& gift, std::shared_ptr<StoreInfo>& info) {
    IGiftManager& gifts = engine::Service<IGiftManager>::Get();
    if (gifts.ConsecutiveFailGear() < 1) return false;
    gift = gifts.GetGiftInfo();
    if (!gift) return false;
    // The gift may already be set when this lookup fails, so callers must go by the return value
    // and not by the pointers.
    info = StoreRef::Find(gift->StoreId);
    return info != nullptr;
}

// The price text, and the buy button only once the store's prices are in.
void ShowGiftPrice(const StoreInfo& info, MButton* buy, engine::Text* price) {
    // An empty price text means the store has not delivered its prices. The label then shows the
    // dollar amount from the entry, and the button stays locked.
    const bool loaded = !info.Price.empty();
    if (buy) buy->SetInteractable(loaded);
    if (price) price->text = loaded ? info.Price : engine::text::Format("${0}", info.UsDollor());
}

void BuyGift(const std::shared_ptr<StoreInfo>& info, const std::shared_ptr<const ::Gift>& gift) {
    // Stops before the click is logged or the waiting screen opens, so a tap made before the store
    // is ready leaves no trace.
    if (!info || !engine::Service<IPurchaseService>::Get().IsInitialized()) return;
    LogEvent::I().Gift_Click(Report(*info, gift));
    SceneMgr::OpenWaiting(30, 0);
    if (!engine::Service<IIAPManager>::Get().Buy(*info)) {
        // A refused request has to take the waiting screen down itself. An accepted one leaves it
        // up and goes on to the Gift_Buy record, which therefore follows the request being
        // accepted and not the success event.
        SceneMgr::CloseWaiting();
        return;
    }
    LogEvent::I().Gift_Buy(Report(*info, gift));
}

}  // namespace

// ---- the box -------------------------------------------------------------------

void ConsecutiveFailBox::Start() {
    _Open(nullptr);
    DispatcherMgr::On("BuySuccessCallBack", this, &ConsecutiveFailBox::BuySuccess);
    // The click handlers go through a Ref, so a click that outlives the box does nothing.
    engine::Ref<ConsecutiveFailBox> self(this);
    if (_buyButton) _buyButton->onClick.Add([self](MButton* b) { if (self) self->BuyConsecutiveFailGift(b); });
    if (_closeButton) _closeButton->onClick.Add([self](MButton* b) { if (self) self->ClosePop(b); });

    if (!FindPack(_giftInfo, _storeInfo)) {
        // No pack for this player now: no offer.
        _closing = true;
        // With _closing already set, a tap or a purchase event during the closing is ignored, so
        // leaving this way costs no energy.
        Close();
        return;
    }
    LogEvent::I().Gift_Show(Report(*_storeInfo, _giftInfo));
    ShowGiftPrice(*_storeInfo, _buyButton.get(), _price.get());

    const int gear = engine::Service<IGiftManager>::Get().ConsecutiveFailGear();
    // Gears start at 1 and the list at 0, so gear 2 takes _bgSprites[1]. A gear beyond the list
    // keeps the panel's existing picture. FindPack has just ruled out gears below 1, which would
    // make the index negative.
    if (_bg && gear <= static_cast<int>(_bgSprites.size())) _bg->sprite = _bgSprites[static_cast<size_t>(gear - 1)];

    const std::vector<std::string> parts = Split(_giftInfo->Items, '|');
    // Two cells fit in a row, so the second row appears from the third entry on.
    if (_itemPart1) _itemPart1->SetActive(parts.size() > 2);
    std::vector<int> ids;
    std::map<int, int> counts;
    for (const std::string& part : parts) {
        const std::vector<std::string> fields = Split(part, ':');
        int32_t id = 0;
        int32_t count = 0;
        // An entry needs a numeric id and count; one that lacks them is skipped and the rest still
        // show. Fields after the second are ignored.
        if (fields.size() < 2 || !engine::text::TryParseInt(fields[0], id) || !engine::text::TryParseInt(fields[1], count))
            continue;
        // An id is listed once, and a repeat replaces the earlier count: "3:1|3:5" gives one cell
        // with 5, not 6.
        if (!counts.count(id)) ids.push_back(id);
        counts[id] = count;
    }
    // Only the ids are sorted; the counts are looked up by id, so each stays with its item.
    std::sort(ids.begin(), ids.end(), SortCompare);
    // Stops at the shorter of the two lists. Cells without an item stay hidden as the builder left
    // them, and ids beyond the last cell are not shown.
    for (size_t k = 0; k < ids.size() && k < _propItems.size(); ++k) {
        PropItem* item = _propItems[k].get();
        if (!item) continue;
        item->gameObject()->SetActive(true);
        item->SetInfo(ids[k], counts[ids[k]]);
    }
    if (_des) _des->SetContents("Language379");
}

void ConsecutiveFailBox::BuyConsecutiveFailGift(MButton* /*button*/) {
    if (_closing) return;
    BuyGift(_storeInfo, _giftInfo);
}

void ConsecutiveFailBox::BuySuccess(StoreInfo /*info*/) {
    if (_closing) return;
    // Set before closing so that a late tap on the close button cannot reach ClosePop and charge
    // energy after a purchase.
    _closing = true;
    Close();
}

void ConsecutiveFailBox::ClosePop(MButton* button) {
    if (_closing) return;
    _closing = true;
    if (button) button->SetInteractable(false);
    Close();
    IEnergyManager& energy = engine::Service<IEnergyManager>::Get();
    // The energy is consumed before HasEnergy is asked, so the choice between replay and exit
    // depends on what is left after this attempt.
    energy.ConsumeEnergy();
    engine::Service<Orvel::Tessarine::GamePlay::IVictoriesActivityMgr>::Get().SetData(false);
    if (energy.HasEnergy()) {
        // The replay waits for the interstitial's callback and happens whatever result it reports.
        // The game manager is looked up again there because it may be gone by then.
        Global::ShowLvInterstitial([](const std::string&) {
            if (GameManager* gm = GameManager::Existing()) gm->ReplayGame(false);
        });
        return;
    }
    // Without energy the order is reversed: the level is left first, and the music resumes once
    // the interstitial reports back.
    if (GameManager* gm = GameManager::Existing()) gm->ExitGame(false);
    Global::ShowLvInterstitial([](const std::string&) {
        if (AudioMgr* audio = AudioMgr::I()) audio->ResumeMusic();
    });
}

void ConsecutiveFailBox::OnDestroy() {
    DialogBase::OnDestroy();
    DispatcherMgr::Off("BuySuccessCallBack", this, &ConsecutiveFailBox::BuySuccess);
}

// ---- the banner ----------------------------------------------------------------

void ConsecutiveFailBanner::Awake() {
    // Registered before the early return below, so a banner hidden for lack of a pack still has a
    // subscription for OnDestroy to remove. This is a different event from the one the box listens
    // to.
    DispatcherMgr::On("ConsecutiveFailGiftBuySuccess", this, &ConsecutiveFailBanner::BuySuccess);
    engine::Ref<ConsecutiveFailBanner> self(this);
    if (_buyButton) _buyButton->onClick.Add([self](MButton* b) { if (self) self->BuyConsecutiveFailGift(b); });
    if (!FindPack(_giftInfo, _storeInfo)) {
        gameObject()->SetActive(false);
        return;
    }
    ShowGiftPrice(*_storeInfo, _buyButton.get(), _price.get());
    const int gear = engine::Service<IGiftManager>::Get().ConsecutiveFailGear();
    // At most one background is on: gear 1 lights index 0 and gear 3 index 2, while a gear above
    // the list leaves them all off.
    for (size_t k = 0; k < _backgrounds.size(); ++k)
        if (_backgrounds[k]) _backgrounds[k]->SetActive(gear == static_cast<int>(k) + 1);
    const std::vector<std::string> parts = Split(_giftInfo->Items, '|');
    // Two entries use the first row and three the second; other counts use the third. This matches
    // the builder's row names, which run from ItemRow2 to ItemRow4.
    const size_t row = parts.size() == 2 ? 0 : parts.size() == 3 ? 1 : 2;
    if (row < _showRoot.size()) _root = _showRoot[row];
    if (!_root || !_propItem) return;
    for (size_t i = 0; i < parts.size(); ++i) {
        engine::GameObject* copy = engine::Instantiate(_propItem, _root->gameObject());
        // Each copy gets the raw entry text, such as "3:5", and the flag is false only for the
        // first item in the row.
        if (PropItem* item = copy ? copy->GetComponent<PropItem>() : nullptr) item->SetInfo(parts[i], i > 0);
    }
}

void ConsecutiveFailBanner::BuyConsecutiveFailGift(MButton* /*button*/) { BuyGift(_storeInfo, _giftInfo); }

void ConsecutiveFailBanner::BuySuccess() {
    // A dialog is closed only if one was attached to the banner; the banner hides itself in either
    // case.
    if (DialogBase* dialog = _closeDialge.get()) dialog->_Close(nullptr);
    gameObject()->SetActive(false);
}

void ConsecutiveFailBanner::OnDestroy() {
    DispatcherMgr::Off("ConsecutiveFailGiftBuySuccess", this, &ConsecutiveFailBanner::BuySuccess);
}

namespace {

using namespace HudParts;
using engine::GameObject;

constexpr const char* kPropCellPath = "Prefabs/UI/ConsecutiveFailPropItem";

// Serves both the registered cell template, which the banner copies, and the four cells built
// directly into the box. A change here affects both.
PropItem* BuildCell(GameObject& root) {
    root.UseTransform<engine::RectTransform>().SetSizeDelta({200, 200});
    Picture(&root, "ui_cell", {0.97f, 0.90f, 0.78f, 1.0f}, false, kSliced);
    auto* item = root.AddComponent<PropItem>();
    item->_icon = Picture(Node("Icon", &root, {130, 130}, {0, 20}), "", kDialogBlue, false, kSliced);
    item->_count = TextNode("Count", &root, {190, 56}, {0, -70}, "X1", 44, kTitle);
    GameObject* add = Node("Add", &root, {56, 56}, {-120, 0});
    item->_add = Picture(add, "icon_plus", kGreen, false, kSliced);
    TextNode("Text", add, {56, 56}, {0, 0}, "+", 48, kWhite);
    // The plus sign and the check mark start hidden.
    add->SetActive(false);
    item->_hook = Node("Hook", &root, {60, 60}, {70, 70});
    Picture(item->_hook.get(), "icon_check", kGreen, false, kSliced);
    item->_hook->SetActive(false);
    return item;
}

const engine::TemplateRegistration propCell(kPropCellPath, [](GameObject& root) { BuildCell(root); });

void BuildBox(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* box = root.AddComponent<ConsecutiveFailBox>();
    GameObject* panel = Panel(root, {920, 1080}, {0, 20}, kSliced);
    box->tfRoot = &panel->transform();
    box->_bg = panel->GetComponent<engine::Image>();
    // The order matters: Start picks the entry at gear - 1.
    box->_bgSprites = {"ui_fail_gift_1", "ui_fail_gift_2", "ui_fail_gift_3"};
    Keyed(TextNode("Title", panel, {760, 110}, {0, 440}, "Special Offer", 68, kTitle), "Language1216");
    engine::Text* des = TextNode("Des", panel, {800, 150}, {0, 320}, "", 44, kBody);
    box->_des = Keyed(des, "Language379");
    GameObject* part0 = Node("ItemPart0", panel, {840, 220}, {0, 120});
    GameObject* part1 = Node("ItemPart1", panel, {840, 220}, {0, -110});
    box->_itemPart1 = part1;
    const float xs[] = {-200, 200};
    for (GameObject* part : {part0, part1}) {
        for (float x : xs) {
            GameObject* cell = Node("PropItem", part, {200, 200}, {x, 0});
            PropItem* item = BuildCell(*cell);
            static_cast<engine::RectTransform&>(cell->transform()).SetAnchoredPosition({x, 0});
            // Cells are added left to right, first row before second, and Start fills them in this
            // order. They start hidden so that an unused one does not show as an empty frame.
            box->_propItems.emplace_back(item);
            cell->SetActive(false);
        }
    }
    part1->SetActive(false);
    engine::Text* price = nullptr;
    // "$0" stands only until ShowGiftPrice writes the real text through _price.
    box->_buyButton = Button(panel, "BuyBtn", {560, 150}, {0, -330}, kGreen, "$0", &price, kDialogButton);
    box->_price = price;
    engine::Text* giveUp = nullptr;
    box->_closeButton = Button(panel, "CloseBtn", {112, 112}, {420, 500}, kRed, "X", &giveUp, kDialogButton);
}

void BuildBanner(GameObject& root) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetSizeDelta({1000, 280});
    auto* banner = root.AddComponent<ConsecutiveFailBanner>();
    const glm::vec4 gearColours[] = {kDialogBlue, kOrange, kRed};
    for (int k = 0; k < 3; ++k) {
        // Added in gear order and all switched off, since Awake compares each index plus one with
        // the current gear.
        GameObject* bg = Node("Background" + std::to_string(k + 1), &root, {1000, 280}, {0, 0});
        Picture(bg, "ui_banner", gearColours[k], false, kSliced);
        bg->SetActive(false);
        banner->_backgrounds.emplace_back(bg);
    }
    for (int k = 0; k < 3; ++k) {
        GameObject* row = Node("ItemRow" + std::to_string(k + 2), &root, {640, 220}, {-150, 0});
        auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
        layout->spacing = 20;
        banner->_showRoot.emplace_back(&row->transform());
    }
    // Uses the same path constant as the cell's registration above. If the lookup gives nothing,
    // Awake stops before filling the row, and the banner keeps its price and background.
    banner->_propItem = engine::Template::Find(kPropCellPath);
    engine::Text* price = nullptr;
    banner->_buyButton = Button(&root, "BuyBtn", {260, 130}, {350, 0}, kGreen, "$0", &price, kDialogButton);
    banner->_price = price;
}

const engine::TemplateRegistration box(ConsecutiveFailBox::TemplatePath, BuildBox);
const engine::TemplateRegistration banner(ConsecutiveFailBanner::TemplatePath, BuildBanner);

}  // namespace
