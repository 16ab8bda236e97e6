/*
 * Plays the platform store on the desktop: it reports its start after a delay, asks the player
 * through a panel, and hands each sale to the purchase listener. A sale runs from the panel's
 * Finish to Answer, which saves it in the preference store, and on to Deliver, which has the
 * listener process it. The saved list under PendingKey is the only record of unconfirmed sales and
 * is read afresh for each use. Initialize must come first, since without a listener Started,
 * Answer and Deliver do nothing.
 */
#include "src/economy/sandbox_store.h"

#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/settings/settings.h"
#include "engine/time/clock.h"
#include "src/core/time_manager.h"
#include "engine/prefs/pref_store.h"
#include "engine/ui/canvas.h"
#include "src/economy/store_ref.h"
#include "src/ui/hud_parts.h"

namespace {

using engine::GameObject;
using namespace HudParts;

engine::PrefStore& Prefs() { return engine::Service<engine::PrefStore>::Get(); }

}  // namespace

void SandboxPurchaseService::Initialize(std::vector<engine::PurchaseProduct> products,
                                        std::weak_ptr<engine::PurchaseListener> listener) {
    _products = std::move(products);
    _listener = std::move(listener);
    // A store answers its start a moment later, as a phone's does.
    const float delay = static_cast<float>(engine::settings::Double("purchases.sandboxStartSeconds", kStartSeconds));
    // The timer holds only a weak reference, so a service dropped during the delay is neither kept
    // alive nor called. weak_from_this needs the service to be owned by a shared_ptr; otherwise
    // the reference is empty and the start is never reported.
    std::weak_ptr<SandboxPurchaseService> self = weak_from_this();
    Orvel::Time::TimeManager::Instance()->SetupAlert(delay, [self] {
        if (auto s = self.lock()) s->Started();
    });
}

void SandboxPurchaseService::Started() {
    auto l = _listener.lock();
    if (!l) return;
    std::vector<engine::StoreProduct> report;
    for (const auto& p : _products) report.push_back({p.id, "", true});
    l->OnInitialized(report);
    // Pending returns a copy, so a confirmation that rewrites the saved list during this loop does
    // not disturb it. The listener hears of its products first and only then of the sales left
    // unconfirmed.
    for (const engine::PurchaseEvent& p : Pending()) Deliver(p);
}

void SandboxPurchaseService::InitiatePurchase(const std::string& productId) {
    SandboxPurchasePanel::Open(weak_from_this(), productId);
}

void SandboxPurchaseService::Answer(const std::string& productId, bool buy) {
    auto l = _listener.lock();
    // With no listener left the answer is dropped before anything is saved, so no pending sale
    // arises from it.
    if (!l) return;
    if (!buy) {
        l->OnPurchaseFailed(productId, "UserCancelled");
        return;
    }
    // The serial keeps ids apart even when two sales fall in the same millisecond: the first two
    // end in -1 and -2.
    const int serial = Prefs().GetInt("SandboxStore.Serial", 0) + 1;
    const engine::PurchaseEvent purchase{productId, "sandbox-" + std::to_string(engine::Clock::UtcNowMs()) + "-" +
                                                        std::to_string(serial)};
    {
        // The sale and its pending entry reach the disk in one commit, before
        // the game hears of it: a purchase is never counted and then lost.
        engine::PrefStore::Batch together(Prefs());
        Prefs().SetInt("SandboxStore.Serial", serial);
        std::vector<engine::PurchaseEvent> pending = Pending();
        pending.push_back(purchase);
        SavePending(pending);
    }
    Deliver(purchase);
}

void SandboxPurchaseService::Deliver(const engine::PurchaseEvent& purchase) {
    auto l = _listener.lock();
    if (l && l->ProcessPurchase(purchase) == engine::ProcessingResult::Complete)
        ConfirmPendingPurchase(purchase.transactionId);
}

void SandboxPurchaseService::ConfirmPendingPurchase(const std::string& transactionId) {
    std::vector<engine::PurchaseEvent> pending = Pending();
    std::vector<engine::PurchaseEvent> kept;
    for (const auto& p : pending)
        if (p.transactionId != transactionId) kept.push_back(p);
    // An unknown or already confirmed id removes nothing, so the sizes match and the write is
    // skipped.
    if (kept.size() != pending.size()) SavePending(kept);
}

// One "productId transactionId" a line.
std::vector<engine::PurchaseEvent> SandboxPurchaseService::Pending() const {
    std::vector<engine::PurchaseEvent> out;
    // Reading splits at whitespace, so neither id may contain any; a last product without its
    // transaction is dropped.
    std::istringstream in(Prefs().GetString(PendingKey, ""));
    std::string product, transaction;
    while (in >> product >> transaction) out.push_back({product, transaction});
    return out;
}

void SandboxPurchaseService::SavePending(const std::vector<engine::PurchaseEvent>& pending) {
    std::string text;
    for (const auto& p : pending) text += p.productId + " " + p.transactionId + "\n";
    Prefs().SetString(PendingKey, text);
}

SandboxPurchasePanel* SandboxPurchasePanel::Open(std::weak_ptr<SandboxPurchaseService> store,
                                                 const std::string& productId) {
    if (GameObject* old = engine::FindObject(kObjectName)) engine::Destroy(old);
    GameObject* root = GameObject::Create(kObjectName);
    root->UseTransform<engine::RectTransform>();
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->sortingOrder = 900;
    root->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
    engine::DontDestroyOnLoad(root);
    GameObject* shade = Node("Shade", root, {0, 0}, {0, 0});
    Stretch(*shade);
    Picture(shade, "", {0.05f, 0.06f, 0.1f, 0.8f}, true);
    auto* panel = root->AddComponent<SandboxPurchasePanel>();
    panel->productId = productId;
    panel->store = std::move(store);
    GameObject* box = Node("Box", root, {900, 560}, {0, 0});
    Picture(box, "", {0.96f, 0.96f, 0.98f, 1.0f}, true);
    // A product the catalogue does not know gives null, and the panel then opens with no price.
    std::shared_ptr<StoreInfo> info = StoreRef::Instance()[productId];
    const std::string price = info ? info->Price : "";
    Label(Node("Title", box, {820, 90}, {0, 190}), "Sandbox store", 56, kTitle);
    Label(Node("Text", box, {820, 160}, {0, 40}), "Test purchase: " + productId + " " + price, 40, kBody);
    Label(Node("Note", box, {820, 60}, {0, -60}), "No real payment is made.", 32, kBody);
    MButton* buy = Button(box, "BtnBuy", {320, 120}, {-190, -190}, kGreen, "Buy");
    MButton* cancel = Button(box, "BtnCancel", {320, 120}, {190, -190}, kRed, "Cancel");
    buy->onClick.Add(engine::Bind(panel, &SandboxPurchasePanel::ClickBuy));
    cancel->onClick.Add(engine::Bind(panel, &SandboxPurchasePanel::ClickCancel));
    return panel;
}

void SandboxPurchasePanel::ClickBuy(MButton*) { Finish(true); }
void SandboxPurchasePanel::ClickCancel(MButton*) { Finish(false); }

void SandboxPurchasePanel::Finish(bool buy) {
    // A second press may arrive before the panel is gone, so _done lets just the first one answer.
    if (_done) return;
    _done = true;
    engine::Destroy(gameObject());
    if (auto s = store.lock()) s->Answer(productId, buy);
}
