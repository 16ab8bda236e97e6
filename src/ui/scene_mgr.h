// SceneMgr: how every part of the game opens screens and dialogs. It loads
// templates from the resources by path and places them as contents of a UI
// layer: whole screens by name under "Prefabs/Scenes/" (LoadScene,
// LoadMainScene), any template by its full path with the wanted component
// returned (AddNode; AddTopNode for the pop-up layer 3). It owns the one
// waiting dialog on layer 6, a one-shot value handed from one screen to the
// next, and the canvas scale values size-dependent views read.
//
//   SceneMgr::LayerLoader is registered with the layer manager at start-up:
//     lm->AddLayerLoader(&SceneMgr::LayerLoader);
//   SceneMgr::SetBasicValues(&rootCanvas->transform());
//   auto* box = SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog");
//   SceneMgr::OpenWaiting(30, 0, [] { ... });   // spinner at once, closes itself after 30 s
//   SceneMgr::SetData(std::string("VictoriesActivity"));
//   std::any v = SceneMgr::GetData();            // the value once, then empty
//
// All state lives for the process (reset between tests). Main thread only.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "src/ui/layer_manager.h"

class WaitingDialog;

class SceneMgr {
public:
    struct StructWinScale {
        float x = 1.0f;
        float y = 1.0f;
        float min = 1.0f;
        float max = 1.0f;
    };

    SceneMgr() = delete;

    // Nothing adds to it; the home screen's pop-ups need it empty.
    static std::vector<engine::Ref<engine::GameObject>>& showingDialogs();
    static engine::Ref<engine::GameObject>& objCurScene();
    // The waiting dialog opened last, until it closes.
    static engine::Ref<WaitingDialog>& pWaiting();
    static StructWinScale& scale();
    static glm::vec2& canvasSize();
    static std::any& data();
    static std::function<void()>& callback_complete();

    // Canvas size and scale from the root canvas's rect and the reference
    // resolution of the canvas scaler on the same object.
    static void SetBasicValues(engine::Transform* tfMainCanvas);
    // The layers' content loader: a copy of the template at path under the
    // layer's root, named as the template; null when there is none.
    static engine::GameObject* LayerLoader(const std::string& path, Orvel::UI::Layer::LayerManager::ContentLayer& layer);

    // The screen "Prefabs/Scenes/" + name on layer. A TweenLayerContent runs
    // callback once, its open delay after it is first shown; any other
    // content (or none) runs it at once.
    static engine::GameObject* LoadScene(const std::string& name, int layer, std::function<void()> callback = {});
    static engine::GameObject* LoadMainScene(std::function<void()> callback = {});

    template <class T>
    static T* AddNode(const std::string& path, int layer);
    // On the pop-up layer 3; worldPositionStays has no effect.
    template <class T>
    static T* AddTopNode(const std::string& s_file, bool worldPositionStays = false);

    // Replaces the open waiting dialog. fShowTime >= 0: the spinner after
    // that many seconds (< 0: never, an invisible blocker); fDestroyTime > 0:
    // closes itself that much later and runs callback.
    static WaitingDialog* OpenWaiting(float fDestroyTime, float fShowTime, std::function<void()> callback = {},
                                      std::function<void()> onIAPLoadingSuc = {});
    static void SetWaitingProgress(float va);
    // Closes the open waiting dialog without its callback.
    static void CloseWaiting();

    static void SetData(std::any _data);
    static void SetData(const char* _data) { SetData(std::any(std::string(_data))); }
    // The value, which is cleared.
    static std::any GetData();
    static void RemoveDialog(engine::GameObject* obj);
    // Fades the current screen out and makes objNewScene current.
    static void SwitchEff_Fade(engine::GameObject* objNewScene);

private:
    static Orvel::UI::Layer::LayerContent* Load(int layer, const std::string& path);
};

template <class T>
T* SceneMgr::AddNode(const std::string& path, int layer) {
    Orvel::UI::Layer::LayerContent* content = Load(layer, path);
    if (!content) return nullptr;
    if (T* t = dynamic_cast<T*>(content)) return t;
    return content->gameObject()->GetComponent<T>();
}

template <class T>
T* SceneMgr::AddTopNode(const std::string& s_file, bool /*worldPositionStays*/) {
    return AddNode<T>(s_file, 3);
}
