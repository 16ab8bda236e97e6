// Numbered UI layers. Every screen, dialog, tip and overlay is a layer
// content (an object with a LayerContent) placed on a layer: a full-screen
// canvas whose sorting order is its number, with a controller that decides
// what a new content does to those already there (default: one at a time;
// stack: the new one hides the top, closing the top shows the next).
//
//   auto* lm = Orvel::UI::Layer::LayerManager::Instance();
//   lm->CreateLayer(3, std::make_unique<StackLayerController>());
//   lm->LoadContent(3, "Prefabs/UI/ShopDialog");   // through the registered loaders
//   content->Close();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ordered_map.h"
#include "engine/ui/canvas.h"
#include "src/core/singleton.h"

namespace Orvel::UI::Layer {

enum class LayerEnum { Main = 0, GamePlay = 1, Popup = 3, Load = 4, Tip = 5, Waiting = 6, Guide = 10 };

class LayerManager;
class LayerControllerBase;

class LayerContent : public engine::Component {
public:
    int Layer = 0;
    // Asks the controller of its layer to close it; with no such layer it
    // closes itself.
    void Close();

    virtual void OnShown();
    virtual void OnHide();
    virtual void OnClose();
};

class LayerControllerBase {
public:
    virtual ~LayerControllerBase() = default;
    LayerManager* Manager = nullptr;
    int Layer = 0;

    virtual void OnNewContent(LayerContent* content) = 0;
    virtual void CloseCurrent() = 0;
    virtual void CloseContent(LayerContent* content) = 0;
    virtual void CloseAll() = 0;
    virtual int ContentCount() const = 0;
    virtual LayerContent* CurrentContent() const = 0;
};

class DefaultLayerController : public LayerControllerBase {
public:
    void OnNewContent(LayerContent* content) override;
    void CloseCurrent() override;
    void CloseContent(LayerContent* content) override;
    void CloseAll() override { CloseCurrent(); }
    int ContentCount() const override { return _current ? 1 : 0; }
    LayerContent* CurrentContent() const override { return _current.get(); }

private:
    engine::Ref<LayerContent> _current;
};

class StackLayerController : public LayerControllerBase {
public:
    StackLayerController() { _contentStack.reserve(4); }
    void OnNewContent(LayerContent* content) override;
    void CloseCurrent() override;
    void CloseContent(LayerContent* content) override;
    void CloseAll() override;
    int ContentCount() const override { return static_cast<int>(_contentStack.size()); }
    LayerContent* CurrentContent() const override;
    int CurrentContentIndex() const { return ContentCount() - 1; }
    // The top without the empty-stack test of CurrentContent, for callers
    // that know the stack holds a content; on an empty stack it fails with
    // engine::Failure.
    LayerContent* CurrentContentUnsafe() const;

private:
    std::vector<engine::Ref<LayerContent>> _contentStack;  // top last
};

class LayerManager : public Orvel::Singleton::MonoSingleton<LayerManager> {
public:
    class ContentLayer {
    public:
        engine::Ref<engine::GameObject> Root;
        std::unique_ptr<LayerControllerBase> Controller;
        int Layer() const { return Controller->Layer; }
    };
    using LayerLoader = std::function<engine::GameObject*(const std::string& path, ContentLayer& layer)>;

    void AddLayerLoader(LayerLoader loader) { _loaders.push_back(std::move(loader)); }
    LayerContent* LoadContent(int layer, const std::string& path);
    LayerContent* LoadContent(int layer, LayerContent* content);
    ContentLayer& CreateLayer(int layer, std::unique_ptr<LayerControllerBase> controller = nullptr);
    ContentLayer& CreateLayer(int layer, const std::string& name, std::unique_ptr<LayerControllerBase> controller);
    ContentLayer& GetLayer(int layerIndex);
    LayerControllerBase* GetLayerController(int layerIndex);
    void SetLayerVisible(int layerIndex, bool on);
    bool IsLayerVisible(int layerIndex);
    engine::Canvas* RootCanvas() const { return _rootCanvas.get(); }

    engine::Event<LayerControllerBase*, LayerContent*> ContentAddedEvent;
    engine::Event<LayerControllerBase*> ContentClosedEvent;

protected:
    void Start() override;

private:
    engine::Routine SortAtEndOfFrame(engine::Ref<engine::Canvas> canvas, int order);

    engine::OrderedMap<int, std::unique_ptr<ContentLayer>> _contentLayers;
    engine::Ref<engine::Canvas> _rootCanvas;
    std::vector<LayerLoader> _loaders;
};

// On a button inside a content: runs its close action, then closes the
// nearest content above it.
class LayerContentCloser : public engine::Component {
public:
    engine::Event<> _onClose;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnClick();
};

}  // namespace Orvel::UI::Layer
