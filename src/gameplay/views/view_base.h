// The level's 3D views: plain objects (not scene objects) that mirror the
// level model and animate the scene objects they own or point at, in
// answer to the model's typed events. They form one tree: game view, its
// collector and level views, one shelf view per shelf of the stage, the
// product views under their shelf views. The game manager advances the
// whole tree once a frame and destroys it when the level's views unload.
//
//   auto shelf = std::make_shared<ShelfView>(model->Shelves()[0]);
//   levelView->AddChild(shelf);          // takes it from any other parent
//   root->Update(dt);                    // leaves first; dead children go
//   root->Destroy();                     // leaves first; handlers dropped
//
// Views are always made with std::make_shared: a parent holds its children,
// a child knows its parent weakly. A view's child set must not change while
// that view walks it (its update or destruction); such a change is refused
// and logged.
//
// The view state machines (shelf and product views) share ViewStateMachine:
// one state object per value, SetState runs the old state's Exit and the
// new one's Enter, even for the value already current.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "src/core/event_system.h"

namespace Orvel::Tessarine::GamePlay {

class ViewBase : public std::enable_shared_from_this<ViewBase> {
public:
    ViewBase() = default;
    virtual ~ViewBase();
    ViewBase(const ViewBase&) = delete;
    ViewBase& operator=(const ViewBase&) = delete;

    // The component the views start their routines on; the level loading
    // sets it to the game manager before it builds the tree.
    static engine::Component* RoutineRunner();
    static void SetRoutineRunner(engine::Component* runner);

    // Null for a root or a view taken out of its parent.
    ViewBase* Parent() const { return _parent.lock().get(); }
    // In the order they were added; nothing relies on it.
    const std::vector<std::shared_ptr<ViewBase>>& ChildViews() const { return _childViews; }

    // Moves child here from any other parent; a view added to the parent it
    // already has stays where it is.
    void AddChild(const std::shared_ptr<ViewBase>& child);
    // Nothing happens for a view that is not a child.
    void RemoveChild(ViewBase* child);

    // The per-frame walk: every child's Update, then OnUpdate, then the
    // dead children are destroyed and taken out (their parent link stays).
    void Update(float deltaTime);
    // Children first, then the handlers are dropped, then OnDestroy. A view
    // is destroyed once; it stays in its parent's set.
    void Destroy();
    bool IsDestroyed() const { return _destroyed; }

    // On RoutineRunner; nothing starts (logged) without one.
    engine::RoutineHandle StartRoutine(engine::Routine routine);

    virtual void OnUpdate(float /*deltaTime*/) {}
    // True when the view has finished and its parent must destroy it.
    virtual bool Dead() const { return false; }
    virtual void OnDestroy() {}

protected:
    // Every typed-event handler of the view goes through it, so that the
    // destruction drops them all.
    Orvel::EventSystem::EventSubscriber _subscriber;

private:
    bool CanChangeChildren(const char* operation) const;

    std::vector<std::shared_ptr<ViewBase>> _childViews;
    std::weak_ptr<ViewBase> _parent;
    int _walking = 0;
    bool _destroyed = false;
};

class ViewStateBase {
public:
    virtual ~ViewStateBase() = default;
    virtual void Enter() {}
    virtual void Update(float /*deltaTime*/) {}
    virtual void Exit() {}
};

// The state objects of one view by enum value (values 0 .. Count - 1); a
// value without an object (None) carries no behaviour.
template <class StateEnum, class StateObject, size_t Count>
class ViewStateMachine {
public:
    // Under the state's own State() value.
    void Add(std::unique_ptr<StateObject> state) {
        if (!state) return;
        const size_t i = Index(state->State());
        if (i < Count) _states[i] = std::move(state);
    }
    StateObject* Get(StateEnum state) const {
        const size_t i = Index(state);
        return i < Count ? _states[i].get() : nullptr;
    }
    void Set(StateEnum state) {
        if (StateObject* old = Get(_current)) old->Exit();
        _current = state;
        if (StateObject* now = Get(state)) now->Enter();
    }
    // Records the value without Exit or Enter.
    void Force(StateEnum state) { _current = state; }
    void Update(float deltaTime) {
        if (StateObject* now = Get(_current)) now->Update(deltaTime);
    }
    StateEnum Current() const { return _current; }

private:
    static size_t Index(StateEnum state) { return static_cast<size_t>(static_cast<int>(state)); }

    std::array<std::unique_ptr<StateObject>, Count> _states{};
    StateEnum _current = static_cast<StateEnum>(0);
};

}  // namespace Orvel::Tessarine::GamePlay
