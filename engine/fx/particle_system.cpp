#include "engine/fx/particle_system.h"

#include <algorithm>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/time/time.h"

namespace engine {

template <class F>
void ParticleSystem::ForEach(bool withChildren, F&& f) {
    if (!withChildren || !gameObject()) {
        f(*this);
        return;
    }
    f(*this);
    for (size_t i = 0; i < gameObject()->childCount(); ++i)
        for (ParticleSystem* ps : gameObject()->child(i)->GetComponentsInChildren<ParticleSystem>()) f(*ps);
}

double ParticleSystem::EmissionEnd() const {
    double end = main.loop ? std::numeric_limits<double>::infinity() : double(main.startDelay) + double(main.duration);
    if (stoppedAt_ >= 0) end = std::min(end, stoppedAt_);
    return end;
}

bool ParticleSystem::AliveOwn() const {
    if (isPlaying()) return true;
    if (!Emits()) return false;
    // The last particle was born when emission ended (never before the
    // start delay) and lives its lifetime, unless a clear came after it.
    double end = EmissionEnd();
    if (end <= main.startDelay) return false;
    if (clearedAt_ >= end) return false;
    return elapsed_ < end + double(main.startLifetime);
}

bool ParticleSystem::isPlaying() const {
    if (!playing_) return false;
    if (main.loop) return true;
    double over = double(main.startDelay) + double(main.duration) + (Emits() ? double(main.startLifetime) : 0.0);
    return elapsed_ < over;
}

bool ParticleSystem::isEmitting() const {
    return playing_ && Emits() && elapsed_ >= main.startDelay && elapsed_ < EmissionEnd();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (AliveOwn()) return true;
    if (!withChildren || !gameObject()) return false;
    for (size_t i = 0; i < gameObject()->childCount(); ++i)
        for (ParticleSystem* ps : gameObject()->child(i)->GetComponentsInChildren<ParticleSystem>())
            if (ps->AliveOwn()) return true;
    return false;
}

void ParticleSystem::PlayOwn() {
    if (isPlaying()) return;
    playing_ = true;
    elapsed_ = 0;
    stoppedAt_ = -1;
    clearedAt_ = -1;
}

void ParticleSystem::StopOwn(StopBehavior behavior) {
    if (playing_) {
        playing_ = false;
        stoppedAt_ = std::min(elapsed_, EmissionEnd());
    }
    if (behavior == StopBehavior::StopEmittingAndClear) ClearOwn();
}

void ParticleSystem::ClearOwn() { clearedAt_ = elapsed_; }

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.PlayOwn(); });
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& ps) { ps.StopOwn(behavior); });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.ClearOwn(); });
}

void ParticleSystem::OnEnable() {
    if (!main.playOnAwake) return;
    playing_ = false;
    PlayOwn();
}

void ParticleSystem::Update() {
    if (playing_ || AliveOwn()) elapsed_ += Time::deltaTime();
    // A finished cycle stops by itself.
    if (playing_ && !isPlaying()) {
        playing_ = false;
        stoppedAt_ = EmissionEnd();
    }
}

void ParticleSystem::OnDisable() {
    StopOwn(StopBehavior::StopEmittingAndClear);
}

}  // namespace engine
