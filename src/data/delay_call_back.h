// DelayCallBack: delayed calls in game time, run as routines on one kept
// component (a root object "DelayCallBack" that survives scene loads). The
// upload queue times its debounce and its retry with it:
//
//   DelayCallBack::Handle retry = DelayCallBack::Start(10.0f, [] { ... });
//   DelayCallBack::Stop(retry);          // cancelled, handle cleared
//
// Start returns no handle (and the call never runs) once the component is
// gone, which happens only at shutdown. Main thread only.
#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace DataCenter {

class DelayCallBack {
public:
    // The host of the delayed calls; no members of its own.
    class TaskBehaviour final : public engine::Component {};

    using Handle = engine::RoutineHandle;

    DelayCallBack() = delete;

    // Waits time seconds of game time, then calls callback (when set).
    static Handle Start(float time, std::function<void()> callback);
    // Stops the call and clears handle; nothing when it is not set.
    static void Stop(Handle& handle);
    // The routine itself: one wait, one call.
    static engine::Routine Coroutine(float time, std::function<void()> callback);

    // The component: made on first use, null once it was destroyed.
    static TaskBehaviour* _pTask();
};

}  // namespace DataCenter
