#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/kernel_detail.h"

namespace engine {

Component::~Component() { detail::Kernel::OnComponentFreed(this); }

void Component::Update() { hooks_ &= static_cast<uint8_t>(~detail::kHookUpdate); }
void Component::FixedUpdate() { hooks_ &= static_cast<uint8_t>(~detail::kHookFixedUpdate); }
void Component::LateUpdate() { hooks_ &= static_cast<uint8_t>(~detail::kHookLateUpdate); }

Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::name() const {
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::SetEnabled(bool enabled) { detail::Kernel::SetEnabled(this, enabled); }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

bool Component::IsDestroying() const { return destroyMarked_ || (gameObject_ && gameObject_->IsDestroying()); }

RoutineHandle Component::StartRoutine(Routine routine) {
    return detail::Kernel::StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { detail::Kernel::StopRoutine(this, handle); }

void Component::StopAllRoutines() { detail::Kernel::StopAllRoutines(this); }

void Component::AddMessageHandler(std::string method, std::function<void(const std::string&)> handler) {
    messageHandlers_.emplace_back(std::move(method), std::move(handler));
}

}  // namespace engine
