// Component: behaviour attached to a GameObject. Override the hooks you need;
// the kernel calls them in this order: Awake (created), OnEnable, Start (at
// the start step of the next frame), Update / FixedUpdate / LateUpdate every
// frame, OnDisable, OnDestroy. Hooks run only while the object is active in
// the hierarchy. Do set-up in Awake, not in the constructor: the component is
// not attached yet when it is constructed.
//
// A component is also the host of routines: they run until they end, are
// stopped, or the host's object becomes inactive or is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;

namespace detail {
class Kernel;
enum HookBits : uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4 };
}  // namespace detail

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    // True once Destroy was called on it or an ancestor object.
    bool IsDestroying() const;

    template <class T>
    T* GetComponent() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Native messages by method name (see engine::SendMessage).
    void AddMessageHandler(std::string method, std::function<void(const std::string&)> handler);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions tell the kernel the hook is not overridden, so the
    // component leaves that per-frame list. Overrides never call them.
    virtual void Update();
    virtual void FixedUpdate();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Its object, or one above it, got a new parent (after the active
    // state has followed); only while it is enabled on an active object.
    virtual void OnTransformParentChanged() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class detail::Kernel;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable ran without a matching OnDisable
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyMarked_ = false;
    uint8_t hooks_ = 0xFF;
    int listIndex_[3] = {-1, -1, -1};
    std::vector<detail::RoutineState*> routines_;
    std::vector<std::pair<std::string, std::function<void(const std::string&)>>> messageHandlers_;
};

}  // namespace engine
