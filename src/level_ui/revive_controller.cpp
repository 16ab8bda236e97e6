/*
 * Carries out a revive's exchange of products for stars and plays the item that flies to the
 * timer. InitData caches the star row when the tables load; ChangeProducts then gathers the
 * shelves' products in the stash, converts some, refills the shelves and hands over to
 * DoAnimation, whose delayed call starts the burst. The lists of front products link these steps,
 * since they are hidden in one call and shown again in a later one. GameReviveEvent must be closed
 * on each path that opened it, so the early exits also lead to AnimationFinish. The flying item is
 * separate and works through dispatcher messages and its own tween sequence.
 */
#include "src/level_ui/revive_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/template.h"
#include "engine/text/format.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/asset_ref.h"
#include "src/config/config_manager.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/game_object_pool.h"
#include "src/core/time_manager.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/product.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/stash.h"
#include "src/gameplay/views/product_view.h"
#include "src/ui/hud_parts.h"
#include "src/ui/layer_manager.h"
#include "src/level_ui/prop_item.h"

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;
using Orvel::Tessarine::GamePlay::GameLog;
using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::Level;
using Orvel::Tessarine::GamePlay::ProductExtra;
using Orvel::Tessarine::GamePlay::ProductView;
using Orvel::Tessarine::GamePlay::ShelfBase;

namespace {

// The variable exists for its initialiser, which registers InitData with the config manager; the
// value is not read again.
const auto registered = ConfigManager::RegisterDataInit(1600, "ReviveController.InitData", [] {
    ReviveController::Instance().InitData();
});

// A stateless forwarder to the singleton. Its holder can share and release it freely, since
// destroying it leaves the controller and its cached data untouched.
class ReviveControllerSlot final : public Orvel::Tessarine::GamePlay::IReviveController {
public:
    std::shared_ptr<const ::ProductData> ProductData() const override { return ReviveController::Instance().ProductData(); }
    void ChangeProducts(int starGroups, Level& level) override { ReviveController::Instance().ChangeProducts(starGroups, level); }
};

// The HUD's rule: layers 3 and 6 pause the level.
bool HudWantsPause() {
    // Asks for an existing layer manager only; without one, no layer can want the pause.
    auto* layers = Orvel::UI::Layer::LayerManager::Existing();
    return layers && (layers->IsLayerVisible(3) || layers->IsLayerVisible(6));
}

// Builds the item's parts and wires them. Icon and caption get their real content when SetTimeInfo
// or SetInfo runs on a copy.
void BuildRevivePropItem(engine::GameObject& root) {
    using namespace HudParts;
    root.UseTransform<engine::RectTransform>().SetSizeDelta({180, 180});
    auto* item = root.AddComponent<RevivePropItem>();
    engine::GameObject* icon = Node("Icon", &root, {150, 150}, {0, 10});
    item->_icon = Picture(icon, "", kDialogBlue, false, kSliced);
    item->_count = TextNode("Count", &root, {180, 60}, {0, -70}, "", 48, kWhite);
    AddLabelOutline(item->_count->gameObject(), kTextShadow);
}

// Registered under the same path that ReviveGetPropController::Attach looks up.
const engine::TemplateRegistration revivePropItem(RevivePropItem::TemplatePath, BuildRevivePropItem);


}  // namespace

std::shared_ptr<Orvel::Tessarine::GamePlay::IReviveController> ReviveController::Service() {
    return std::make_shared<ReviveControllerSlot>();
}

// Caches the tables the revive needs. If either table is missing, the star row stays null, and
// ChangeProducts takes its early exit instead of converting anything.
void ReviveController::InitData() {
    _levelDataConst = ConfigManager::Instance().GetConfig<::LevelDataConst>();
    auto products = ConfigManager::Instance().GetConfig<ProductDataConfig>();
    _productData = products && _levelDataConst ? products->GetRowData(_levelDataConst->StarModelID) : nullptr;
    auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
    auto star = bundles->LoadAsset<engine::bundle::AssetType::Template>(StarItemBundle, StarItemName);
    // The pool's stars are copies of the bundle's template: one reference
    // keeps the bundle for them, however often the tables load.
    _starItemBundle = bundles->Lease(StarItemBundle);
    // InitData may run again, so a template whose name the pool already knows is not registered
    // twice.
    if (star && star->tmpl && !GameObjectPool::Instance()->ContainsPrefab(star->tmpl.name()))
        GameObjectPool::Instance()->RegisterPrefab(star->tmpl);
}

// The order matters: products go back to the stash first, then some are converted, and only then
// are the shelves refilled, so that the new stars can reach the shelves.
void ReviveController::ChangeProducts(int starGroups, Level& level) {
    EventDispatcher::DispatchEvent(this, Witness<GameReviveEvent>::_, true);
    // This check also covers DoAnimation, which reads the star row's id without testing it.
    if (!_productData) {
        GameLog()->Error("ReviveController: no star product row; the revive puts no star products");
        FinishWithoutBurst();
        return;
    }
    Orvel::Tessarine::GamePlay::StashBase* stash = level.Stash();
    const std::vector<ShelfBase*>& shelves = level.Shelves();
    if (stash) {
        for (ShelfBase* shelf : shelves) {
            std::vector<Product*> products;
            shelf->AllProducts(products);
            shelf->ReturnProductsToStash(products);
            // The product waiting to be pushed is handled apart from the shelf's others. Clearing
            // the slot after the move keeps one product from being held by shelf and stash at
            // once.
            if (Product* next = shelf->NextPush()) {
                stash->AddProduct(next);
                next->ReturnStash();
                shelf->ClearNextPush();
            }
        }

        // Groups the stash by product id so that triples can be cut from each group. Gold products
        // are left out and so are never converted.
        _stashProductsCache.clear();
        for (Product* p : stash->AllProducts()) {
            if (p->ProductExtra() == ProductExtra::Gold) continue;
            auto it = _stashProductsCache.find(p->ID());
            if (it == _stashProductsCache.end()) {
                _stashProductsCache.insert({p->ID(), {p}});
            } else {
                it.value().push_back(p);
            }
        }

        _productChoose.clear();
        // Three products per star group: 2 groups give a target of 6, and a negative number counts
        // as 0.
        const size_t target = 3 * static_cast<size_t>(std::max(starGroups, 0));
        for (const auto& [id, group] : _stashProductsCache) {
            if (_productChoose.size() >= target) break;
            if (id == _productData->Id) continue;
            // Takes whole triples only, so each id's count changes by a multiple of three. A group
            // of 7 offers the triples at 0 and 3 and keeps one product; with a target of 6 and
            // groups of 4 and 7, three come from each. If the stash has too few triples, fewer
            // stars are made.
            for (size_t i = 0; i + 3 <= group.size() && _productChoose.size() < target; i += 3)
                _productChoose.insert(_productChoose.end(), group.begin() + static_cast<long>(i),
                                      group.begin() + static_cast<long>(i) + 3);
        }

        for (Product* p : _productChoose) {
            // The old scene object goes before the product takes the star row, and the view builds
            // its object again afterwards from the new row. A product without a view only changes
            // its data.
            std::shared_ptr<ProductView> view = ProductView::HasProductView(p) ? ProductView::GetProductView(p) : nullptr;
            if (view) view->DestroyProductObject();
            p->ChangeConfig(_productData);
            if (view) view->UpdateProductObject();
        }
        stash->UpdateProducts();
    }

    for (ShelfBase* shelf : shelves) {
        if (!shelf->IsShow()) continue;
        // The body is empty because the call does the work; the loop ends when a refill reports
        // false. Each visible shelf gets this pass before the pushing below starts.
        while (shelf->RefillShelf()) {
        }
    }
    for (ShelfBase* shelf : shelves) {
        if (!shelf->IsShow()) continue;
        // A push that reports false ends the loop without another refill, as does a refill that
        // reports false after a push.
        while (shelf->PushProducts() && shelf->RefillShelf()) {
        }
    }
    DoAnimation(level);
}

// Products that have no view or no scene object are passed over, so the lists may hold some that
// are not drawn.
void ReviveController::SetFrontVisible(bool visible) {
    for (Product* p : _frontProducts) {
        if (!ProductView::HasProductView(p)) continue;
        if (engine::GameObject* go = ProductView::GetProductView(p)->SceneObject()) go->SetActive(visible);
    }
}

void ReviveController::DoAnimation(Level& level) {
    // The lists hold plain pointers into a level, so entries from an earlier revive must go before
    // this one's are collected.
    _frontStarProducts.clear();
    _frontProducts.clear();
    for (ShelfBase* shelf : level.Shelves()) {
        std::vector<Product*> front;
        shelf->FrontProducts(front);
        for (Product* p : front) {
            _frontProducts.push_back(p);
            // Star products are listed twice: here as targets for the burst, and among all front
            // products for hiding and showing.
            if (p->ID() == _productData->Id) _frontStarProducts.push_back(p);
        }
    }
    SetFrontVisible(false);

    GameManager* gm = GameManager::Existing();
    // A burst that still exists is used again; a new copy is made only when the reference has
    // become empty.
    if (!_starSpawnItem && gm) {
        // The burst's copy lives only while its bundle is held, so the
        // reference stays with the burst; a burst that went gives its back.
        _starSpawnRef.reset();
        std::shared_ptr<AssetRef> ref = AssetRef::Parse(_starSpawnPath + "/" + _starSpawnName);
        const engine::bundle::Asset* asset = ref ? ref->Load<engine::bundle::AssetType::Template>() : nullptr;
        engine::GameObject* copy = asset && asset->tmpl ? engine::Instantiate(asset->tmpl, gm->RoomRoot() ? gm->RoomRoot()->gameObject() : nullptr) : nullptr;
        StarSpawnBase* burst = copy ? copy->GetComponentInChildren<StarSpawnBase>(true) : nullptr;
        if (burst) {
            copy->transform().SetLocalPosition({0, 0, 0});
            // Kept disabled until SpawnAfterDelay has checked that the level is still running.
            burst->SetEnabled(false);
            _starSpawnItem = burst;
            // The reference is stored only for a usable burst. On failure the local one ends with
            // this block, and nothing keeps the bundle on the burst's behalf.
            _starSpawnRef = std::move(ref);
        } else {
            if (copy) engine::Destroy(copy);
            GameLog()->Error("ReviveController: no star burst at {0}/{1}", _starSpawnPath, _starSpawnName);
        }
    }
    // A weak handle lets the delayed call notice that the game is gone without keeping it alive
    // for the half second.
    std::weak_ptr<Orvel::Tessarine::GamePlay::Game> game = gm ? gm->LevelGameHandle() : nullptr;
    Orvel::Time::TimeManager::Instance()->SetupAlert(0.5f, [this, game] { SpawnAfterDelay(game); });
}

void ReviveController::SpawnAfterDelay(std::weak_ptr<Orvel::Tessarine::GamePlay::Game> game) {
    GameManager* gm = GameManager::Existing();
    std::shared_ptr<Orvel::Tessarine::GamePlay::Game> locked = game.lock();
    // Four cases end the show: no manager, a destroyed game, another game now running, or a game
    // already left. The front products are not touched here, as their pointers belong to the old
    // level.
    if (!gm || !locked || locked != gm->LevelGameHandle() || locked->IsLeft()) {
        // The level this show belonged to is gone: only close the bracket.
        AnimationFinish();
        return;
    }
    StarSpawnBase* burst = _starSpawnItem.get();
    // The burst may have failed to load or been destroyed during the delay. The level still runs
    // in this case, so its hidden products must be shown again.
    if (!burst) {
        FinishWithoutBurst();
        return;
    }
    // Pauses the level before the stars start, so play does not go on beneath them.
    gm->ChangePauseState(true);
    burst->SetEnabled(true);
    burst->SpawnStars(_frontStarProducts);
}

void ReviveController::FinishWithoutBurst() {
    SetFrontVisible(true);
    // Asks the HUD's rule instead of simply resuming, because a level with layer 3 or 6 open has
    // to stay paused. The closing event comes last, when products and pause state are already
    // restored.
    if (GameManager* gm = GameManager::Existing()) gm->ChangePauseState(HudWantsPause());
    AnimationFinish();
}

void ReviveController::AnimationFinish() { EventDispatcher::DispatchEvent(this, Witness<GameReviveEvent>::_, false); }

// ---- the revive display ----------------------------------------------------

void RevivePropItem::SetTimeInfo(float seconds, engine::Transform* target) {
    // The id chooses the icon and later decides which message PlayAnimation sends on arrival.
    _propId = static_cast<int>(PropID::ExtraTime);
    SetPropIcon(_icon.get(), _propId);
    if (_count) _count->text = engine::text::Format("{0}s", seconds);
    _transform = target;
}

// The same setup for a counted prop, with a plain number as caption in place of seconds.
void RevivePropItem::SetInfo(int propId, int count, engine::Transform* target) {
    _propId = propId;
    SetPropIcon(_icon.get(), propId);
    if (_count) _count->text = engine::text::Format("{0}", count);
    _transform = target;
}

// Grows, shrinks and flies the item in 0.3 + 0.4 + 0.4 = 1.1 seconds, then hides it and reports
// its arrival. The object itself is destroyed by the alert at 3 seconds, well after the sequence
// has finished.
void RevivePropItem::PlayAnimation() {
    // Both callbacks go through this reference and do nothing if the item was destroyed before
    // they run.
    engine::Ref<RevivePropItem> self(this);
    Orvel::Time::TimeManager::Instance()->SetupAlert(3.0f, this, [self] {
        if (RevivePropItem* item = self.get()) {
            item->_sequence.Kill(false);
            engine::Destroy(item->gameObject());
        }
    });
    engine::Transform* tf = &transform();
    // The target's position is read once at the start, so later movement of the target is not
    // followed. Without a target the item ends where it began.
    glm::vec3 target = _transform ? _transform->position() : tf->position();
    _sequence = engine::Sequence::Create();
    _sequence.Append(engine::Tween::Scale(tf, 1.5f, 0.3f))
        .Append(engine::Tween::Scale(tf, 0.8f, 0.4f))
        .Append(engine::Tween::Move(tf, target, 0.4f))
        .AppendCallback([self] {
            RevivePropItem* item = self.get();
            if (!item) return;
            item->gameObject()->SetActive(false);
            // Hint and back share one message and extra time has its own; any other id arrives
            // silently.
            if (item->_propId == static_cast<int>(PropID::Hint) || item->_propId == static_cast<int>(PropID::Back))
                DispatcherMgr::Emit("UpdateFreePropInfo");
            else if (item->_propId == static_cast<int>(PropID::ExtraTime))
                DispatcherMgr::Emit("AddTimeIconAnimationClose");
        });
}

// The tweens work on this object's transform, so the sequence must not outlive it.
void RevivePropItem::OnDestroy() { _sequence.Kill(false); }

ReviveGetPropController* ReviveGetPropController::Attach(engine::GameObject& parent, engine::Transform* timeRoot,
                                                        engine::Transform* hintRoot, engine::Transform* backRoot) {
    engine::GameObject* row = HudParts::Node("RevivePropRoot", &parent, {600, 200}, {0, 0});
    row->AddComponent<engine::HorizontalLayoutGroup>();
    engine::GameObject* host = engine::GameObject::Create("ReviveGetProp", &parent);
    host->UseTransform<engine::RectTransform>();
    // Inactive while the fields are filled, because Awake reads _propRoot to find the layout
    // group; activating the host at the end lets it run with everything set.
    host->SetActive(false);
    auto* display = host->AddComponent<ReviveGetPropController>();
    display->_propRoot = &row->transform();
    display->_timeRoot = timeRoot;
    display->_hintRoot = hintRoot;
    display->_backRoot = backRoot;
    display->_itemTemplate = engine::Template::Find(RevivePropItem::TemplatePath);
    host->SetActive(true);
    return display;
}

void ReviveGetPropController::Awake() {
    if (_propRoot) _horizontalLayoutGroup = _propRoot->gameObject()->GetComponent<engine::HorizontalLayoutGroup>();
    DispatcherMgr::On("ReviveShowAddTime", this, &ReviveGetPropController::PlayerAnimation);
}

void ReviveGetPropController::OnDestroy() {
    DispatcherMgr::Off("ReviveShowAddTime", this, &ReviveGetPropController::PlayerAnimation);
}

// Only a row with a positive AddTimes produces an item. For a null row or zero seconds the list
// stays empty and nothing plays.
void ReviveGetPropController::PlayerAnimation(std::shared_ptr<const ::Revive> row) {
    if (_horizontalLayoutGroup) _horizontalLayoutGroup->SetEnabled(true);
    // Clears the references only; items still flying from an earlier call finish and destroy
    // themselves.
    _revivePropItemList.clear();
    if (row && row->AddTimes > 0 && _itemTemplate && _propRoot) {
        engine::GameObject* go = engine::Instantiate(_itemTemplate, _propRoot->gameObject());
        if (auto* item = go ? go->GetComponent<RevivePropItem>() : nullptr) {
            item->SetTimeInfo(row->AddTimes, _timeRoot.get());
            _revivePropItemList.emplace_back(item);
        }
    }
    for (const engine::Ref<RevivePropItem>& item : _revivePropItemList)
        if (item) item->PlayAnimation();
}

// Hint and back have their own targets; every other id falls back to the item row.
engine::Transform* ReviveGetPropController::GetTransformByPropID(int propId) const {
    if (propId == static_cast<int>(PropID::Hint)) return _hintRoot.get();
    if (propId == static_cast<int>(PropID::Back)) return _backRoot.get();
    return _propRoot.get();
}
