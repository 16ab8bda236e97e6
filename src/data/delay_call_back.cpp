#include "src/data/delay_call_back.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"

namespace DataCenter {

namespace {
struct Task {
    bool made = false;
    engine::Ref<DelayCallBack::TaskBehaviour> behaviour;
};
engine::ResetSlot<Task>& TaskSlot() {
    static engine::ResetSlot<Task> slot;
    return slot;
}
}  // namespace

DelayCallBack::TaskBehaviour* DelayCallBack::_pTask() {
    Task& task = *TaskSlot();
    if (!task.made) {
        task.made = true;
        engine::GameObject* go = engine::GameObject::Create("DelayCallBack");
        engine::DontDestroyOnLoad(go);
        task.behaviour = go->AddComponent<TaskBehaviour>();
    }
    return task.behaviour.get();
}

DelayCallBack::Handle DelayCallBack::Start(float time, std::function<void()> callback) {
    TaskBehaviour* task = _pTask();
    if (!task) return {};
    return task->StartRoutine(Coroutine(time, std::move(callback)));
}

void DelayCallBack::Stop(Handle& handle) {
    if (handle.index == 0 && handle.gen == 0) return;
    // Never makes the component: a store going away during the engine's
    // reset must not bring it back.
    Task& task = *TaskSlot();
    TaskBehaviour* behaviour = task.made ? task.behaviour.get() : nullptr;
    if (!behaviour) return;
    if (handle) behaviour->StopRoutine(handle);
    handle = {};
}

engine::Routine DelayCallBack::Coroutine(float time, std::function<void()> callback) {
    co_await engine::WaitForSeconds{time};
    if (callback) callback();
}

}  // namespace DataCenter
