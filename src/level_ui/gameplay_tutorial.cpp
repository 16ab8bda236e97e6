/*
 * Runs a pointing-hand tutorial over a level's front products, and a one-line tip about moving
 * shelves. AddTo puts the tutorial on the touch reader's object and gives the game manager a
 * predicate that holds until the stage is Close. Awake picks the product id to teach; Update
 * checks the target each frame, has FindTarget replace it once it is gone, and moves the hand.
 * Finish ends the run when that id has left the front, CloseTutorial when the game ends.
 */
#include "src/level_ui/gameplay_tutorial.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/assets/load_mgr.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/gameplay/collector.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"
#include "src/gameplay/views/product_view.h"
#include "src/ui/language.h"

using namespace Orvel::Tessarine::GamePlay;

namespace {

constexpr float kHandAboveProduct = 1.3f;

// The pointing hand: its fingertip (upper left) sits on the point it is
// moved to, the hand hangs below it.
const engine::TemplateRegistration handTemplate(GamePlayTutorial::HandPath, [](engine::GameObject& root) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetSizeDelta({150, 170});
    // On the 150 x 170 image this is 45 units from the left edge and 8.5 below the top.
    rt.SetPivot({0.3f, 0.95f});
    auto* image = root.AddComponent<engine::Image>();
    image->sprite = "ui_tutorial_hand";
    image->color = {1.0f, 0.88f, 0.74f, 1.0f};
    image->raycastTarget = false;
    root.AddComponent<engine::Animator>()->AddState(GamePlayTutorial::HandState, 1.0f, true);
});

// The move-shelf tip: a dark strip with one line over the upper shelves.
const engine::TemplateRegistration tipTemplate(MoveShelfGuideTip::TemplatePath, [](engine::GameObject& root) {
    auto& rt = root.UseTransform<engine::RectTransform>();
    rt.SetSizeDelta({920, 150});
    rt.SetAnchoredPosition({0, 420});
    auto* bg = root.AddComponent<engine::Image>();
    bg->sprite = "ui_toast";
    bg->color = {0.0f, 0.0f, 0.0f, 0.78f};
    bg->raycastTarget = false;
    engine::GameObject* text = engine::GameObject::Create("Text", &root);
    auto& trt = text->UseTransform<engine::RectTransform>();
    trt.SetSizeDelta({860, 126});
    auto* label = text->AddComponent<engine::Text>();
    label->text = "Some shelves move. Tap the products as they pass by!";
    label->fontSize = 44;
    label->color = {1, 1, 1, 1};
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->raycastTarget = false;
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 24;
    label->resizeTextMaxSize = 44;
    text->AddComponent<Language::LanguageText>()->key = "Language905";
    root.AddComponent<MoveShelfGuideTip>();
});

// Null without a manager. HasProduct and FindTarget call this again to check that the game
// remembered in Awake is still the current one.
std::shared_ptr<Game> TaughtGame() {
    GameManager* gm = GameManager::Existing();
    if (!gm) return nullptr;
    return gm->GameShared() ? gm->GameShared() : gm->LevelGameHandle();
}

// Shelves may leave null entries for empty places; they are removed here, so callers can
// dereference what is left. The order stays that of the shelves.
void FrontOf(const Game& game, std::vector<Product*>& out) {
    out.clear();
    for (ShelfBase* shelf : game.Level()->Shelves()) shelf->FrontProducts(out);
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
}

}  // namespace

GamePlayTutorial* GamePlayTutorial::AddTo(TouchInputReader* reader) {
    if (!reader) return nullptr;
    engine::GameObject* host = reader->gameObject();
    // One tutorial per level: an older one (finished or not) goes with its hand.
    while (GamePlayTutorial* old = host->GetComponent<GamePlayTutorial>()) engine::DestroyImmediate(old);
    auto* tutorial = host->AddComponent<GamePlayTutorial>();
    // The predicate can outlive the component. The Ref then gives null and the answer is false, so
    // a removed tutorial does not hold the level.
    engine::Ref<GamePlayTutorial> ref(tutorial);
    GameManager::Instance()->SetGamePlayTutorial(tutorial, [ref] {
        GamePlayTutorial* t = ref.get();
        return t && t->CurrentPlayTutorialStage() != PlayTutorialStage::Close;
    });
    return ref.get();
}

// The hand and the reader are fetched before the products are looked at, because CloseTutorial on
// the empty path uses both.
void GamePlayTutorial::Awake() {
    if (engine::GameObject* hand = LoadMgr::LoadRes<engine::GameObject>(HandPath, gameObject()))
        _hand = dynamic_cast<engine::RectTransform*>(&hand->transform());
    _camera = engine::Camera::main();
    _inputReader = GetComponent<TouchInputReader>();
    DispatcherMgr::On("GamePlay_GameEnded", this, &GamePlayTutorial::OnGameEnded);

    std::shared_ptr<Game> game = TaughtGame();
    _game = game;
    _tutorialProducts.clear();
    if (game) FrontOf(*game, _tutorialProducts);
    // Front ids 7, 3, 5, 3 become 3, 3, 5, 7, so id 3 is taught. The stable sort keeps shelf order
    // among equal ids, which makes the first 3 the target.
    std::stable_sort(_tutorialProducts.begin(), _tutorialProducts.end(),
                     [](const Product* a, const Product* b) { return a->ID() < b->ID(); });
    if (_tutorialProducts.empty()) {
        // Nothing to point at: the level must not stay frozen.
        GameLog()->Warning("GamePlayTutorial: no front product at load; the tutorial closes");
        CloseTutorial();
        return;
    }
    _id = _tutorialProducts.front()->ID();
    _targetProduct = _tutorialProducts.front();
}

void GamePlayTutorial::OnDestroy() {
    DispatcherMgr::Off("GamePlay_GameEnded", this, &GamePlayTutorial::OnGameEnded);
    // The hand is an object of its own, so removing only the component would leave it on screen.
    if (engine::RectTransform* hand = _hand.get()) {
        hand->gameObject()->SetActive(false);
        engine::Destroy(hand->gameObject());
    }
}

void GamePlayTutorial::OnGameEnded() { CloseTutorial(); }

// The target is compared by address and not dereferenced, so the question can be asked about a
// product that has already been collected.
bool GamePlayTutorial::HasProduct() const {
    std::shared_ptr<Game> game = _game.lock();
    if (!game || !_targetProduct || game != TaughtGame()) return false;
    std::vector<Product*> front;
    FrontOf(*game, front);
    return std::find(front.begin(), front.end(), _targetProduct) != front.end();
}

// Takes the first front product with the taught id. Products of that id standing behind others do
// not count, so the tutorial can finish while some remain on the shelves.
void GamePlayTutorial::FindTarget() {
    std::shared_ptr<Game> game = _game.lock();
    _targetProduct = nullptr;
    if (game && game == TaughtGame()) {
        FrontOf(*game, _front);
        for (Product* p : _front) {
            if (p->ID() == _id) {
                _targetProduct = p;
                return;
            }
        }
    }
    Finish();
}

// Unlike CloseTutorial, this leaves the component in place and does not touch the reader. With the
// target null, later Updates return at once.
void GamePlayTutorial::Finish() {
    _targetProduct = nullptr;
    _playTutorialStage = PlayTutorialStage::Close;
    if (engine::RectTransform* hand = _hand.get()) {
        hand->gameObject()->SetActive(false);
        hand->SetLocalPosition(transform().localPosition());
    }
}

void GamePlayTutorial::Update() {
    if (!_targetProduct) return;
    if (!HasProduct()) FindTarget();
    if (!_targetProduct) return;
    engine::RectTransform* hand = _hand.get();
    engine::Camera* cam = _camera.get();
    if (!cam) cam = engine::Camera::main();
    if (!hand || !cam || !ProductView::HasProductView(_targetProduct)) return;
    std::shared_ptr<ProductView> view = ProductView::GetProductView(_targetProduct);
    engine::Transform* tf = view ? view->Transform() : nullptr;
    // A view between models (reloading, replaced) is skipped this frame.
    if (!tf) return;
    const glm::vec3 world = tf->TransformPoint(glm::vec3(0, kHandAboveProduct, 0));
    const glm::vec3 screen = cam->WorldToScreenPoint(world);
    auto* own = dynamic_cast<engine::RectTransform*>(&transform());
    glm::vec2 local{screen.x, screen.y};
    // The hand is placed in this object's local space, so the screen point is converted first.
    // Without a RectTransform here the raw screen coordinates are used.
    if (own && !own->ScreenPointToLocal({screen.x, screen.y}, local)) return;
    if (auto* anim = hand->gameObject()->GetComponent<engine::Animator>()) {
        // Play restarts the state from time 0, so calling it every frame would freeze the hand on
        // its first pose.
        if (!anim->GetCurrentAnimatorStateInfo(0).IsName(HandState)) anim->Play(HandState, 0, 0);
    }
    hand->SetLocalPosition({local.x, local.y, 0});
}

// Taps are switched back on in each case. The component is destroyed only if the hand is missing
// or still active; after Finish the hand is inactive, and the closed component stays until AddTo
// replaces it or its object goes.
void GamePlayTutorial::CloseTutorial() {
    if (TouchInputReader* reader = _inputReader.get()) reader->Clickable(true);
    engine::RectTransform* hand = _hand.get();
    if (!hand || hand->gameObject()->activeSelf()) {
        _playTutorialStage = PlayTutorialStage::Close;
        _targetProduct = nullptr;
        engine::Destroy(this);
    }
}

// ---- move-shelf tip ---------------------------------------------------------

engine::GameObject* MoveShelfGuideTip::TryShow(engine::GameObject* hud, bool anyMovingShelf) {
    if (!DB::User || DB::User->IsGuideMoveShelf() || !anyMovingShelf) return nullptr;
    // Set only once a moving shelf is there, so levels without one do not use up the single
    // showing. It is set before the load, so it stays set even when null is returned below.
    DB::User->IsGuideMoveShelf(true);
    auto asset = Orvel::AssetBundles::AssetBundleManager::Instance()->LoadAsset<engine::bundle::AssetType::Template>(
        BundleName, AssetName);
    if (!asset) return nullptr;
    return engine::Instantiate(asset->tmpl, hud);
}

void MoveShelfGuideTip::Awake() {
    _subscriber.Subscribe(this, &MoveShelfGuideTip::OnCollected);
    _subscriber.Subscribe(this, &MoveShelfGuideTip::OnQuit);
}

void MoveShelfGuideTip::OnCollected(Collector::ProductCollectedEvent*) { Close(); }
void MoveShelfGuideTip::OnQuit(Game::GameQuitEvent*) { Close(); }
void MoveShelfGuideTip::Close() { engine::Destroy(gameObject()); }

// Ends both subscriptions, so no later event reaches a destroyed tip.
void MoveShelfGuideTip::OnDestroy() { _subscriber.Dispose(); }
