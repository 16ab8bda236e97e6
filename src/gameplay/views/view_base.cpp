/*
 * Keeps views in a tree whose parents own their children, and walks that tree for the frame update
 * and for destruction. Both walks raise _walking on the view whose children they loop over, and
 * AddChild and RemoveChild refuse a change while that count is above zero, so the index loops
 * never see their vector shift. Routines start on one component shared by all views, which has to
 * be set before the first StartRoutine.
 */
#include "src/gameplay/views/view_base.h"

#include <algorithm>

#include "engine/core/service.h"
#include "src/gameplay/game_log.h"

namespace Orvel::Tessarine::GamePlay {

namespace {
engine::ResetSlot<engine::Ref<engine::Component>>& Runner() {
    static auto* slot = new engine::ResetSlot<engine::Ref<engine::Component>>();  // lives to process end
    return *slot;
}
}  // namespace

// Covers a view that is released without Destroy; OnDestroy does not run on this path.
ViewBase::~ViewBase() { _subscriber.Dispose(); }

engine::Component* ViewBase::RoutineRunner() { return Runner()->get(); }

void ViewBase::SetRoutineRunner(engine::Component* runner) { *Runner() = engine::Ref<engine::Component>(runner); }

bool ViewBase::CanChangeChildren(const char* operation) const {
    if (_walking == 0) return true;
    GameLog()->Error("ViewBase.{0}: the child views are being walked; the change is refused", operation);
    return false;
}

void ViewBase::AddChild(const std::shared_ptr<ViewBase>& child) {
    if (!child || child.get() == this) return;
    if (ViewBase* parent = child->Parent()) {
        if (parent == this) return;
        // Both parents are asked before anything changes, so a refused move leaves the child whole
        // under its old parent.
        if (!parent->CanChangeChildren("AddChild")) return;
        if (!CanChangeChildren("AddChild")) return;
        parent->RemoveChild(child.get());
    } else if (!CanChangeChildren("AddChild")) {
        return;
    }
    if (std::find(_childViews.begin(), _childViews.end(), child) == _childViews.end()) _childViews.push_back(child);
    // weak_from_this is empty unless a shared_ptr owns this view, and the child would then report
    // no parent.
    child->_parent = weak_from_this();
}

void ViewBase::RemoveChild(ViewBase* child) {
    auto it = std::find_if(_childViews.begin(), _childViews.end(),
                           [child](const std::shared_ptr<ViewBase>& v) { return v.get() == child; });
    if (it == _childViews.end()) return;
    if (!CanChangeChildren("RemoveChild")) return;
    // Kept alive until its parent link is cleared.
    std::shared_ptr<ViewBase> held = std::move(*it);
    _childViews.erase(it);
    held->_parent.reset();
}

void ViewBase::Update(float deltaTime) {
    // A count, not a flag: a Destroy called during an update raises it to 2, and its return to 1
    // still blocks changes. OnUpdate runs inside the walk too, so a view cannot add or remove its
    // own children there.
    ++_walking;
    for (size_t i = 0; i < _childViews.size(); ++i) _childViews[i]->Update(deltaTime);
    OnUpdate(deltaTime);
    bool anyDead = false;
    for (size_t i = 0; i < _childViews.size(); ++i) {
        if (_childViews[i]->Dead()) {
            _childViews[i]->Destroy();
            anyDead = true;
        }
    }
    --_walking;
    // The erase asks Dead() a second time, so a view has to go on answering true after Destroy, or
    // it stays in the list already destroyed.
    if (anyDead)
        _childViews.erase(std::remove_if(_childViews.begin(), _childViews.end(),
                                         [](const std::shared_ptr<ViewBase>& v) { return v->Dead(); }),
                          _childViews.end());
}

void ViewBase::Destroy() {
    if (_destroyed) return;
    // Set before the children are walked, so a Destroy that comes back here from a child or from
    // OnDestroy returns at once.
    _destroyed = true;
    ++_walking;
    for (size_t i = 0; i < _childViews.size(); ++i) _childViews[i]->Destroy();
    --_walking;
    _subscriber.Dispose();
    OnDestroy();
}

engine::RoutineHandle ViewBase::StartRoutine(engine::Routine routine) {
    engine::Component* runner = RoutineRunner();
    if (!runner) {
        GameLog()->Error("ViewBase.StartRoutine: no routine runner is set");
        return {};
    }
    return runner->StartRoutine(std::move(routine));
}

}  // namespace Orvel::Tessarine::GamePlay
