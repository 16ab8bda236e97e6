// Kernel internals shared by the engine's own sources. Not for game code.
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine::detail {

struct RoutineState {
    Routine::handle_type h;
    uint32_t slot = 0;
    Component* host = nullptr;
    size_t hostIndex = 0;
    RoutineState* parent = nullptr;
    RoutineState* child = nullptr;
    RoutineState* pendingChild = nullptr;
    WaitKind wait = WaitKind::None;
    uint64_t waitFrame = 0;
    double until = 0;
    std::function<bool()> predicate;
    float progress = 0;
    bool running = false;
    bool stopRequested = false;
};

struct RoutineRef {
    uint32_t index = 0;
    uint32_t gen = 0;
};

class Kernel {
public:
    // Lifecycle
    static void OnCreated(GameObject* go);
    static void OnAttached(Component* c);
    static void OnComponentFreed(Component* c);
    static void Activate(Component* c);
    static void Deactivate(Component* c);
    static void ActivateTree(GameObject* go);
    static void RefreshActive(GameObject* go);
    // OnTransformParentChanged to the live components of go's subtree.
    static void ParentChanged(GameObject* go);
    static void SetEnabled(Component* c, bool enabled);
    static void BeginSuspend();
    static void EndSuspend();
    static void DestroyNow(GameObject* go);
    static void DestroyNow(Component* c);
    static void MarkDestroy(GameObject* go);
    static void MarkDestroy(Component* c);
    // True while it or an ancestor is being torn down by DestroyNow.
    static bool Dying(const GameObject* go);
    static std::unique_ptr<GameObject> Detach(GameObject* go);
    // The active scene, or the one a builder is filling.
    static Scene& CreationScene();
    // See engine::OpenSceneCount.
    static size_t OpenSceneCount();
    static Scene& OpenScene(size_t index);
    static Scene* SceneOfRoot(const GameObject* go);
    static void KeepOnLoad(GameObject* root);

    // Routines
    static RoutineHandle StartRoutine(Component* host, Routine r);
    static void StartChild(RoutineState* parent, Routine child);
    static void Park(RoutineState* s, WaitSpec spec);
    static void StopRoutine(Component* host, RoutineHandle h);
    static void StopAllRoutines(Component* host);
    static RoutineState* Get(uint32_t index, uint32_t gen);
    static void RunWaiters(int which);  // 0 frame, 1 end of frame, 2 fixed
    static void ResetRoutines();

    // Frame
    static void Frame(double dt);
    static void Reset();

    template <class F>
    static void Guard(Component* c, const char* hook, F&& f) {
        Ref<Component> r(c);
        try {
            f();
        } catch (const std::exception& e) {
            ReportFailure(r, hook, e.what());
        } catch (...) {
            ReportFailure(r, hook, "unknown exception");
        }
    }
    static void ReportFailure(const Ref<Component>& c, const char* where, const char* what);

private:
    static void Drive(RoutineState* s);
    static void FreeState(RoutineState* s);
    static void StopChain(RoutineState* s);
    static void AddToLists(Component* c);
    static void RemoveFromLists(Component* c);
    static void RunList(int list);
    static void RunStarts();
    static void Broadcast(int kind, bool value);
    static void DeliverMessages();
    static void ProcessDestroys();
    static void ApplyPendingScene();
    static void CollectTree(GameObject* go, std::vector<Ref<GameObject>>& gos);
    friend class engine::Application;
};

}  // namespace engine::detail
