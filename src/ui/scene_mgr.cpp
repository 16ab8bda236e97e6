#include "src/ui/scene_mgr.h"

#include <algorithm>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/assets/load_mgr.h"
#include "src/ui/common_boxes.h"
#include "src/ui/dialog_base.h"
#include "src/ui/resource_path.h"
#include "src/ui/tween_mgr.h"

using Orvel::UI::Layer::LayerContent;
using Orvel::UI::Layer::LayerManager;

namespace {

struct SceneState {
    std::vector<engine::Ref<engine::GameObject>> showingDialogs;
    engine::Ref<engine::GameObject> objCurScene;
    engine::Ref<WaitingDialog> pWaiting;
    SceneMgr::StructWinScale scale;
    glm::vec2 canvasSize{1080.0f, 1920.0f};
    std::any data;
    std::function<void()> callback_complete;
};

SceneState& S() {
    static engine::ResetSlot<SceneState> state;
    return *state;
}

}  // namespace

std::vector<engine::Ref<engine::GameObject>>& SceneMgr::showingDialogs() { return S().showingDialogs; }
engine::Ref<engine::GameObject>& SceneMgr::objCurScene() { return S().objCurScene; }
engine::Ref<WaitingDialog>& SceneMgr::pWaiting() { return S().pWaiting; }
SceneMgr::StructWinScale& SceneMgr::scale() { return S().scale; }
glm::vec2& SceneMgr::canvasSize() { return S().canvasSize; }
std::any& SceneMgr::data() { return S().data; }
std::function<void()>& SceneMgr::callback_complete() { return S().callback_complete; }

void SceneMgr::SetBasicValues(engine::Transform* tfMainCanvas) {
    auto* rt = dynamic_cast<engine::RectTransform*>(tfMainCanvas);
    if (!rt) {
        engine::LogError("SceneMgr.SetBasicValues: the root canvas has no UI rect");
        return;
    }
    engine::Canvas::UpdateRootCanvases();  // the rect for the screen as it is now
    glm::vec2 reference{1080.0f, 1920.0f};
    if (auto* scaler = rt->gameObject()->GetComponent<engine::CanvasScaler>()) reference = scaler->referenceResolution;
    engine::Rect r = rt->rect();
    SceneState& s = S();
    s.canvasSize = {r.width, r.height};
    s.scale.x = r.width / reference.x;
    s.scale.y = r.height / reference.y;
    s.scale.min = std::min(s.scale.x, s.scale.y);
    s.scale.max = std::max(s.scale.x, s.scale.y);
}

engine::GameObject* SceneMgr::LayerLoader(const std::string& path, LayerManager::ContentLayer& layer) {
    return LoadMgr::LoadRes(path, layer.Root.get());
}

LayerContent* SceneMgr::Load(int layer, const std::string& path) {
    return LayerManager::Instance()->LoadContent(layer, path);
}

engine::GameObject* SceneMgr::LoadScene(const std::string& name, int layer, std::function<void()> callback) {
    // The name may come from data: it must name a template below the folder.
    std::optional<std::string> path = ResourcePath::Join("Prefabs/Scenes/", name);
    LayerContent* content = path ? Load(layer, *path) : nullptr;
    if (auto* tween = dynamic_cast<TweenLayerContent*>(content)) {
        tween->OnFirstShown = std::move(callback);
    } else if (callback) {
        callback();
    }
    return content ? content->gameObject() : nullptr;
}

engine::GameObject* SceneMgr::LoadMainScene(std::function<void()> callback) {
    return LoadScene("MainScene", 0, std::move(callback));
}

WaitingDialog* SceneMgr::OpenWaiting(float fDestroyTime, float fShowTime, std::function<void()> callback,
                                     std::function<void()> onIAPLoadingSuc) {
    SceneState& s = S();
    LayerContent* content = Load(6, "Prefabs/UI/WaitingDialog");
    WaitingDialog* dialog = dynamic_cast<WaitingDialog*>(content);
    s.pWaiting = dialog;
    if (!dialog) return nullptr;
    engine::Ref<WaitingDialog> self(dialog);
    auto done = [self, callback = std::move(callback)] {
        // Only the dialog still current is forgotten.
        if (S().pWaiting == self) S().pWaiting = nullptr;
        if (callback) callback();
    };
    if (!onIAPLoadingSuc) {
        dialog->Show(fDestroyTime, fShowTime, std::move(done));
    } else {
        dialog->OnIAPLoadingSuc = std::move(onIAPLoadingSuc);
        dialog->ShowIAPLoading(fDestroyTime, fShowTime, std::move(done));
    }
    return dialog;
}

void SceneMgr::SetWaitingProgress(float va) {
    if (WaitingDialog* w = S().pWaiting.get()) w->Progress(va);
}

void SceneMgr::CloseWaiting() {
    SceneState& s = S();
    WaitingDialog* w = s.pWaiting.get();
    if (!w || w->IsDestroying()) {
        s.pWaiting = nullptr;
        return;
    }
    w->Close();
    s.pWaiting = nullptr;
}

void SceneMgr::SetData(std::any _data) { S().data = std::move(_data); }

std::any SceneMgr::GetData() {
    std::any out = std::move(S().data);
    S().data.reset();
    return out;
}

void SceneMgr::RemoveDialog(engine::GameObject* obj) {
    auto& list = S().showingDialogs;
    engine::Ref<engine::GameObject> ref(obj);
    auto it = std::find(list.begin(), list.end(), ref);
    if (it != list.end()) list.erase(it);
}

void SceneMgr::SwitchEff_Fade(engine::GameObject* objNewScene) {
    if (!objNewScene) return;
    SceneState& s = S();
    engine::Ref<engine::GameObject> old = s.objCurScene;
    engine::Ref<engine::CanvasGroup> oldGroup;
    if (engine::GameObject* o = old.get()) {
        oldGroup = TweenMgr::AlphaGroup(o);
        oldGroup->interactable = false;
        oldGroup->blocksRaycasts = false;
    }
    engine::Ref<engine::GameObject> fresh(objNewScene);
    engine::Ref<engine::CanvasGroup> newGroup(TweenMgr::AlphaGroup(objNewScene));
    newGroup->interactable = false;
    engine::Sequence seq = engine::Sequence::Create();
    if (oldGroup) seq.Append(TweenMgr::FadeGroup(oldGroup.get(), 0.0f, 0.2f));
    seq.OnComplete([old, oldGroup, fresh, newGroup] {
        if (engine::GameObject* o = old.get()) engine::Destroy(o);
        S().objCurScene = fresh;
        if (engine::CanvasGroup* g = newGroup.get()) g->interactable = true;
        if (engine::CanvasGroup* g = oldGroup.get()) g->blocksRaycasts = true;
        std::function<void()> complete = std::move(S().callback_complete);
        S().callback_complete = nullptr;
        if (complete) complete();
    });
}
