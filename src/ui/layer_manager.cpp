#include "src/ui/layer_manager.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/layers.h"
#include "engine/text/format.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace Orvel::UI::Layer {

// ---- content ----

void LayerContent::Close() {
    LayerControllerBase* controller = LayerManager::Instance()->GetLayerController(Layer);
    if (controller) controller->CloseContent(this);
    else OnClose();
}

void LayerContent::OnShown() { gameObject()->SetActive(true); }
void LayerContent::OnHide() { gameObject()->SetActive(false); }
void LayerContent::OnClose() { engine::Destroy(gameObject()); }

// ---- default controller ----

void DefaultLayerController::OnNewContent(LayerContent* content) {
    if (_current) CloseCurrent();
    _current = content;
    Manager->ContentAddedEvent.Invoke(this, content);
}

void DefaultLayerController::CloseCurrent() {
    LayerContent* c = _current.get();
    if (!c) return;
    c->OnClose();
    _current.reset();
    Manager->ContentClosedEvent.Invoke(this);
}

void DefaultLayerController::CloseContent(LayerContent* content) {
    if (content && _current.get() == content) CloseCurrent();
}

// ---- stack controller ----

LayerContent* StackLayerController::CurrentContent() const {
    return _contentStack.empty() ? nullptr : _contentStack.back().get();
}

LayerContent* StackLayerController::CurrentContentUnsafe() const {
    if (_contentStack.empty())
        throw engine::Failure("StackLayerController.CurrentContentUnsafe: layer " + std::to_string(Layer) +
                              " holds no content");
    return _contentStack[static_cast<size_t>(CurrentContentIndex())].get();
}

void StackLayerController::OnNewContent(LayerContent* content) {
    if (LayerContent* top = CurrentContent()) top->OnHide();
    _contentStack.emplace_back(content);
    content->OnShown();
    Manager->ContentAddedEvent.Invoke(this, content);
}

void StackLayerController::CloseCurrent() {
    if (_contentStack.empty()) return;
    engine::Ref<LayerContent> top = _contentStack.back();
    _contentStack.pop_back();
    if (LayerContent* c = top.get()) c->OnClose();
    Manager->ContentClosedEvent.Invoke(this);
    if (LayerContent* next = CurrentContent()) next->OnShown();
}

void StackLayerController::CloseContent(LayerContent* content) {
    auto it = std::find_if(_contentStack.begin(), _contentStack.end(),
                           [content](const engine::Ref<LayerContent>& r) { return r.get() == content; });
    if (!content || it == _contentStack.end()) return;
    if (it + 1 == _contentStack.end()) {
        CloseCurrent();
        return;
    }
    _contentStack.erase(it);
    content->OnClose();
    Manager->ContentClosedEvent.Invoke(this);
}

void StackLayerController::CloseAll() {
    if (_contentStack.empty()) return;
    auto all = _contentStack;  // closing hooks may touch the stack
    for (auto& r : all)
        if (LayerContent* c = r.get()) c->OnClose();
    _contentStack.clear();
    Manager->ContentClosedEvent.Invoke(this);
}

// ---- manager ----

void LayerManager::Start() {
    gameObject()->SetAsFirstSibling();
    gameObject()->SetName("LayerManager");
    _rootCanvas = GetComponent<engine::Canvas>();
}

LayerManager::ContentLayer& LayerManager::CreateLayer(int layer, std::unique_ptr<LayerControllerBase> controller) {
    return CreateLayer(layer, std::string(), std::move(controller));
}

LayerManager::ContentLayer& LayerManager::CreateLayer(int layer, const std::string& name,
                                                      std::unique_ptr<LayerControllerBase> controller) {
    auto found = _contentLayers.find(layer);
    if (found != _contentLayers.end()) return *found->second;  // keeps the controller it was made with

    bool blank = std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    std::string objectName = engine::text::Format("Layer:{0}({1})", layer, blank ? std::string("*") : name);
    engine::GameObject* go = engine::GameObject::Create(objectName, gameObject());
    auto& rt = go->UseTransform<engine::RectTransform>();
    engine::Canvas* canvas = go->AddComponent<engine::Canvas>();
    int uiLayer = engine::Layers::NameToLayer("UI");
    go->SetLayer(uiLayer < 0 ? 0 : uiLayer);

    auto entry = std::make_unique<ContentLayer>();
    entry->Root = go;
    entry->Controller = controller ? std::move(controller) : std::make_unique<DefaultLayerController>();
    entry->Controller->Manager = this;
    entry->Controller->Layer = layer;

    rt.SetLocalPosition(glm::vec3(0.0f));
    rt.SetAnchorMin({0, 0});
    rt.SetAnchorMax({1, 1});
    rt.SetOffsetMin({0, 0});
    rt.SetOffsetMax({0, 0});

    ContentLayer& ref = *entry;
    _contentLayers.insert({layer, std::move(entry)});
    StartRoutine(SortAtEndOfFrame(engine::Ref<engine::Canvas>(canvas), layer));
    return ref;
}

engine::Routine LayerManager::SortAtEndOfFrame(engine::Ref<engine::Canvas> canvas, int order) {
    co_await engine::WaitForEndOfFrame{};
    if (engine::Canvas* c = canvas.get()) {
        c->overrideSorting = true;
        c->sortingOrder = order;
    }
}

LayerManager::ContentLayer& LayerManager::GetLayer(int layerIndex) {
    auto found = _contentLayers.find(layerIndex);
    if (found != _contentLayers.end()) return *found->second;
    return CreateLayer(layerIndex);
}

LayerControllerBase* LayerManager::GetLayerController(int layerIndex) {
    auto found = _contentLayers.find(layerIndex);
    return found == _contentLayers.end() ? nullptr : found->second->Controller.get();
}

void LayerManager::SetLayerVisible(int layerIndex, bool on) {
    auto found = _contentLayers.find(layerIndex);
    if (found == _contentLayers.end()) return;
    if (engine::GameObject* root = found->second->Root.get()) root->SetActive(on);
}

bool LayerManager::IsLayerVisible(int layerIndex) {
    auto found = _contentLayers.find(layerIndex);
    if (found == _contentLayers.end()) return false;
    engine::GameObject* root = found->second->Root.get();
    return root && root->activeSelf() && found->second->Controller->ContentCount() > 0;
}

LayerContent* LayerManager::LoadContent(int layer, const std::string& path) {
    ContentLayer& L = GetLayer(layer);
    engine::GameObject* go = nullptr;
    auto loaders = _loaders;
    for (auto& loader : loaders) {
        go = loader(path, L);
        if (go) break;
    }
    if (!go) return nullptr;
    LayerContent* content = go->GetComponent<LayerContent>();  // on the loaded object's root
    if (!content) return nullptr;
    return LoadContent(layer, content);
}

LayerContent* LayerManager::LoadContent(int layer, LayerContent* content) {
    if (!content) return nullptr;
    ContentLayer& L = GetLayer(layer);
    if (content->gameObject()->parent() != L.Root.get()) content->gameObject()->SetParent(L.Root.get(), false);
    content->Layer = layer;
    L.Controller->OnNewContent(content);
    return content;
}

// ---- closer ----

void LayerContentCloser::Awake() {
    if (auto* button = GetComponent<engine::Button>()) button->onClick.Add(engine::Bind(this, &LayerContentCloser::OnClick));
}

void LayerContentCloser::OnDestroy() {
    if (auto* button = GetComponent<engine::Button>())
        button->onClick.Remove(engine::Bind(this, &LayerContentCloser::OnClick));
}

void LayerContentCloser::OnClick() {
    LayerContent* content = gameObject()->GetComponentInParent<LayerContent>(true);
    _onClose.Invoke();
    if (content) content->Close();
}

}  // namespace Orvel::UI::Layer
