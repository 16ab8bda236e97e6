/*
 * Shows how near the next goods are and presents those a finished level unlocks. In the dialog
 * chain the bar fills, its end call plays the chest's "open" clip, the end of that clip opens the
 * unlock dialog, and its button leads on to the victory dialog. The victory dialog's own copy of
 * the bar hides itself when the level unlocks goods. Each step is started by the one before it, so
 * a callback that never fires stops the chain. The templates at the end build the nodes and wire
 * the references these steps rely on.
 */
#include "src/level_ui/product_unlock_dialogs.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/template.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/core/logger.h"
#include "src/economy/global.h"
#include "src/economy/product_unlock_manager.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/service/log_event.h"
#include "src/ui/hud_parts.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/screen_helpers.h"
#include "src/ui/tween_mgr.h"

using Orvel::Tessarine::GamePlay::GameManager;
using Orvel::Tessarine::GamePlay::kVictoryDialogPath;

namespace {

const int kUnlockLayer = engine::Layers::DefineDefault(9, ProductUnlockDialog::RenderLayer);

// Gives 0 when no game manager exists.
int PlayedLevel() {
    GameManager* gm = GameManager::Existing();
    return gm ? gm->CurrentLevel() : 0;
}

// Walks the whole subtree, because SetLayer is applied to one object at a time here.
void SetLayerDeep(engine::GameObject* go, int layer) {
    go->SetLayer(layer);
    for (size_t i = 0; i < go->childCount(); ++i) SetLayerDeep(go->child(i), layer);
}

}  // namespace

// ---- progress component ---------------------------------------------------------------

bool ProductUnlockProgressCom::HaveUnlock() {
    ProductUnlockManager& unlock = ProductUnlockManager::Instance();
    // Once everything is unlocked the level is not looked up at all.
    if (unlock.IsUnlockAll()) return false;
    std::vector<std::shared_ptr<const ProductData>> products;
    return unlock.CheckLevelHaveUnlockProducts(PlayedLevel(), products);
}

void ProductUnlockProgressCom::Start() {
    _hasUnlock = HaveUnlock();
    // The plain bar stays visible on an unlocking level, where it leads into the unlock dialog;
    // the victory copy gives way. Returning here also means no tween starts and the end call never
    // runs.
    if (ProductUnlockManager::Instance().IsUnlockAll() || (isVictoryPanel && _hasUnlock)) {
        gameObject()->SetActive(false);
        return;
    }
    SetProgress();
}

void ProductUnlockProgressCom::SetProgress() {
    const int level = PlayedLevel();
    int before = 0;
    int later = 0;
    ProductUnlockManager::Instance().GetNextUnlockLevel(level, before, later);
    // Progress counts from the previous unlock, not from level 1. With unlocks at 4 and 9 and
    // level 6 played, done is 2 and needed 5: the text reads "2/5" and the bar runs from 0.2 to
    // 0.4, the share this level added.
    const int done = level - before;
    const int needed = later - before;
    if (numText) numText->text = std::to_string(done) + "/" + std::to_string(needed);
    // No level between two unlocks: the bar is full.
    const float target = needed > 0 ? static_cast<float>(done) / static_cast<float>(needed) : 1.0f;
    const float from = needed > 0 ? static_cast<float>(done - 1) / static_cast<float>(needed) : 1.0f;
    engine::Ref<ProductUnlockProgressCom> self(this);
    _tweener = TweenMgr::NumberTo(1.0f, from, target, [self, target](float v) {
        ProductUnlockProgressCom* com = self.get();
        if (!com) return;
        if (engine::Image* image = com->progressImage.get()) image->SetFillAmount(v);
        // The tween reports values, not its end, so arrival is judged by closeness to the target.
        // When start and target are both 1 the first report already counts, and the end call still
        // runs.
        if (std::fabs(v - target) < 0.00001f) {
            com->_tweener.Kill(false);
            if (com->_endCall) {
                // Moved out and cleared before the call, so it runs once, and so the callback may
                // destroy this component without destroying the function being run.
                std::function<void()> then = std::move(com->_endCall);
                com->_endCall = nullptr;
                then();
            }
        }
    });
}

void ProductUnlockProgressCom::OnDestroy() { _tweener.Kill(false); }

// ---- progress dialog ------------------------------------------------------------------

bool ProductUnlockProgressDialog::TryShow() {
    // False tells the caller that no dialog came up, either because nothing was unlocked or
    // because the node could not be made.
    if (!ProductUnlockProgressCom::HaveUnlock()) return false;
    return SceneMgr::AddNode<ProductUnlockProgressDialog>(TemplatePath, 3) != nullptr;
}

void ProductUnlockProgressDialog::Start() {
    engine::Ref<ProductUnlockProgressDialog> self(this);
    if (ProductUnlockProgressCom* com = productUnlockProgressCom.get()) {
        // The end call is read only when the bar reaches its target, so it can be set here, after
        // the template has built the component.
        com->_endCall = [self] {
            if (ProductUnlockProgressDialog* d = self.get())
                if (engine::SkeletonAnimation* spine = d->SkeletonGraphic.get()) spine->SetAnimation(0, "open", false);
        };
    }
    if (engine::SkeletonAnimation* spine = SkeletonGraphic.get())
        spine->onComplete.Add([self](const std::string& clip) { if (self) self->OnClipComplete(clip); });
}

void ProductUnlockProgressDialog::OnClipComplete(const std::string& clip) {
    // Other clips may end too; only "open" moves the chain on.
    if (clip != "open") return;
    Close();
    SceneMgr::AddNode<ProductUnlockDialog>(ProductUnlockDialog::TemplatePath, 3);
}

// ---- unlock dialog --------------------------------------------------------------------

void ProductUnlockDialog::Start() {
    auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
    auto asset = bundles ? bundles->LoadAsset<engine::bundle::AssetType::Template>(BundleName, AssetName) : std::nullopt;
    // Without the asset the dialog stays up with its title and button, so the player can still go
    // on to the victory dialog, but no models appear and no unlock is logged.
    if (!asset) {
        Orvel::Tessarine::GamePlay::GameLog()->Error("{0}", std::string("ProductUnlockDialog: no ") + AssetName);
        return;
    }
    engine::GameObject* scene = engine::Instantiate(asset->tmpl);
    if (!scene) return;
    _scene = engine::Ref<engine::GameObject>(scene);
    // The content transform and camera must be set before ShowModels, which reads both.
    _contentTransform = &scene->transform();
    _unlockCamera = scene->GetComponentInChildren<engine::Camera>(true);
    Global::HideBanner();
    ShowModels(PlayedLevel());
    if (!_renderTexture) _renderTexture = std::make_shared<UnlockRenderTexture>(UnlockRenderTexture{720, 1280, 24});
    if (engine::RawImage* image = unlockProductRawImage.get()) {
        // The renderer draws no camera into a texture: the view stays hidden
        // rather than a blank panel over the goods' title.
        image->gameObject()->SetActive(false);
        image->texture = AssetName;
        if (auto* rt = dynamic_cast<engine::RectTransform*>(&image->transform()))
            rt->SetSizeDelta({static_cast<float>(_renderTexture->width), static_cast<float>(_renderTexture->height)});
    }
}

void ProductUnlockDialog::ShowModels(int level) {
    std::vector<std::shared_ptr<const ProductData>> products;
    ProductUnlockManager::Instance().CheckLevelHaveUnlockProducts(level, products);
    // The lower bound of 1 holds even for an empty list, so the loop below also checks the real
    // size before indexing. _maxShow must be at least 1 for the clamp to be valid.
    const int count = std::clamp(static_cast<int>(products.size()), 1, _maxShow);
    // With six goods or fewer the button moves to its alternative height; with more it keeps the
    // template's position.
    if (count <= 6 && buttonTransform) {
        glm::vec3 p = buttonTransform->localPosition();
        p.y = _smallButtonLocalY;
        buttonTransform->SetLocalPosition(p);
        if (auto* rt = dynamic_cast<engine::RectTransform*>(buttonTransform.get()))
            rt->SetAnchoredPosition({rt->anchoredPosition().x, _smallButtonLocalY});
    }
    engine::GameObject* camera = _unlockCamera ? _unlockCamera->gameObject() : nullptr;
    // The camera holds one group of places for each count: three goods use "Positions3", whose
    // children give the spots in order.
    engine::GameObject* places = camera ? camera->Find("Positions" + std::to_string(count)) : nullptr;
    _positionTransform = places ? &places->transform() : nullptr;
    std::string ids;
    for (int i = 0; i < count && i < static_cast<int>(products.size()); ++i) {
        const auto& product = products[static_cast<size_t>(i)];
        // Added before the checks below, so goods without a place or model are still logged, for
        // example as "4|7|9". Goods past _maxShow are left out of the log.
        ids += (ids.empty() ? "" : "|") + std::to_string(product->Id);
        if (!places || static_cast<size_t>(i) >= places->childCount() || !product->Model) continue;
        const engine::bundle::Asset* model = product->Model->Load<engine::bundle::AssetType::Template>();
        if (!model) continue;
        engine::GameObject* go = engine::Instantiate(model->tmpl, _contentTransform->gameObject());
        if (!go) continue;
        // Applied after the model is instantiated, so that its own children are covered too.
        SetLayerDeep(go, kUnlockLayer);
        // The place's local position is copied to a child of the scene root, not of the place
        // itself, so the two parents need matching frames for it to line up.
        go->transform().SetLocalPosition(places->child(static_cast<size_t>(i))->transform().localPosition());
        go->transform().SetLocalRotation(glm::quat(1, 0, 0, 0));
        go->AddComponent<AutoRotate>();
    }
    LogEvent::I().Level_ItemUnlock("Goods", ids);
}

void ProductUnlockDialog::ClickReceive(MButton* button) {
    // Disabled at once, because the close may take time and a second tap would open the victory
    // dialog twice.
    if (button) button->SetInteractable(false);
    if (engine::GameObject* scene = _scene.get()) scene->SetActive(false);
    // The callback captures nothing, so it works whether or not the dialog still exists when it
    // runs.
    _Close([] {
        if (!SceneMgr::AddNode<Orvel::UI::Layer::LayerContent>(kVictoryDialogPath, 3))
            Orvel::Tessarine::GamePlay::GameLog()->Error("{0}", std::string("ProductUnlockDialog: no dialog at ") + kVictoryDialogPath);
    });
}

void ProductUnlockDialog::OnDestroy() {
    DialogShow::OnDestroy();
    _renderTexture.reset();
    // The scene was instantiated without this dialog as parent, so it would outlive it if not
    // destroyed here.
    if (engine::GameObject* scene = _scene.get()) engine::Destroy(scene);
}

// ---- templates ------------------------------------------------------------------------

namespace {

using namespace HudParts;
using engine::GameObject;

// Shared by both uses of the bar; isVictoryPanel is the only setting that differs besides place
// and parent.
ProductUnlockProgressCom* BuildProgress(GameObject* parent, glm::vec2 pos, bool isVictoryPanel) {
    GameObject* go = Node("ProductUnlockProgress", parent, {700, 120}, pos);
    auto* com = go->AddComponent<ProductUnlockProgressCom>();
    com->isVictoryPanel = isVictoryPanel;
    TextNode("Title", go, {700, 50}, {0, 40}, "New goods", 38, kTitle);
    GameObject* back = Node("Bar", go, {600, 44}, {0, -20});
    Picture(back, "ui_bar", kShade, false, kSliced);
    com->progressImage = FilledBar(Node("Fill", back, {600, 44}, {0, 0}), "ui_bar", kGreen, 0.0f);
    com->numText = TextNode("Num", back, {200, 44}, {0, 0}, "", 34, kWhite);
    // Shown only: taps go through to the buttons around it.
    std::function<void(GameObject*)> quiet = [&quiet](GameObject* node) {
        for (engine::Graphic* g : node->GetComponents<engine::Graphic>()) g->raycastTarget = false;
        for (size_t i = 0; i < node->childCount(); ++i) quiet(node->child(i));
    };
    // Comes after all the nodes are made; a graphic added later would take taps again.
    quiet(go);
    return com;
}

void BuildProgressDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<ProductUnlockProgressDialog>();
    dialog->bStartOpen = false;
    GameObject* panel = Panel(root, {860, 760}, {0, 20}, kSliced);
    dialog->tfRoot = &panel->transform();
    TextNode("Title", panel, {760, 110}, {0, 280}, "New goods unlocked", 60, kTitle);
    GameObject* chest = Node("Chest", panel, {320, 320}, {0, 40});
    auto* spine = chest->AddComponent<engine::SkeletonAnimation>();
    // The clip has no keys and serves as a wait: its end after 0.8 s is what closes the dialog and
    // opens the next. Removing it would leave the player on this dialog.
    spine->AddClip("open", 0.8f);
    spine->AddSkin("default");
    spine->SetSkin("default");
    dialog->SkeletonGraphic = spine;
    Picture(chest, "", kOrange, false);
    dialog->productUnlockProgressCom = BuildProgress(panel, {0, -240}, false);
}

void BuildUnlockDialog(GameObject& root) {
    Stretch(root);
    Mask(root, 0.94f);
    auto* dialog = root.AddComponent<ProductUnlockDialog>();
    dialog->bStartOpen = false;
    GameObject* view = Node("UnlockProductRawImage", &root, {720, 1280}, {0, 60});
    auto* image = view->AddComponent<engine::RawImage>();
    image->color = {1, 1, 1, 1};
    dialog->unlockProductRawImage = image;
    view->SetActive(false);
    TextNode("Title", &root, {900, 120}, {0, 640}, "New goods!", 72, kWhite);
    engine::Text* caption = nullptr;
    MButton* receive = Button(&root, "ReceiveBtn", {480, 150}, {0, -520}, kGreen, "Receive", &caption, kDialogButton);
    // ShowModels moves the button through this reference.
    dialog->buttonTransform = &receive->transform();
    engine::Ref<ProductUnlockDialog> ref(dialog);
    // The handler checks the dialog reference first, as the click could come after the dialog is
    // gone.
    receive->onClick.Add([ref](MButton* b) { if (ref) ref->ClickReceive(b); });
}

// Registered during static initialisation, under the same paths that the dialogs pass to SceneMgr.
const engine::TemplateRegistration progressDialog(ProductUnlockProgressDialog::TemplatePath, BuildProgressDialog);
const engine::TemplateRegistration unlockDialog(ProductUnlockDialog::TemplatePath, BuildUnlockDialog);

}  // namespace

// The victory dialog's component, built by its template.
ProductUnlockProgressCom* BuildVictoryProductUnlockProgress(engine::GameObject* parent, glm::vec2 pos) {
    // The true flag makes this bar hide when the played level unlocks goods.
    return BuildProgress(parent, pos, true);
}
