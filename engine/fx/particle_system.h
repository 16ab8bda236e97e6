// ParticleSystem: an effect's timing without its particles. It keeps the
// parameters effects are authored with and answers what game code asks of
// a running effect (is it playing, is anything still alive), advancing
// with scaled game time while its object is active. Nothing is drawn.
//
//   auto* ps = effect->AddComponent<engine::ParticleSystem>();
//   ps->main.loop = false;
//   ps->main.duration = 1.5f;
//   ps->Play();                     // with the systems below it
//   if (!ps->isPlaying()) ...
//
// Timing: Play starts a cycle: the start delay, then emission for duration
// seconds (for ever when looping), each particle living startLifetime. A
// system emits when emission is enabled with a rate above 0. It is playing
// from Play until its last particle is gone (a looping one until Stop). Stop
// ends emission at once (isPlaying turns false); the particles emitted live
// out their lifetime unless the stop clears them. Clear removes the living
// particles and leaves emission as it is. Play on a playing system does
// nothing; on a stopped one it starts a new cycle. With playOnAwake the
// system starts a new cycle each time it is enabled; disabling it stops
// and clears it. withChildren also acts on every system on the object's
// active descendants.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class ParticleSystem final : public Component {
public:
    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        float startDelay = 0.0f;
        float startLifetime = 5.0f;
        bool playOnAwake = true;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles per second
    };
    struct ShapeModule {
        glm::vec3 scale{1.0f};
    };
    enum class StopBehavior { StopEmitting, StopEmittingAndClear };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    void Clear(bool withChildren = true);

    bool isPlaying() const;
    bool isEmitting() const;
    // Playing, or particles left from a stop.
    bool IsAlive(bool withChildren = true) const;
    // Seconds since the cycle started, the start delay included.
    float time() const { return static_cast<float>(elapsed_); }

protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    template <class F>
    void ForEach(bool withChildren, F&& f);
    bool Emits() const { return emission.enabled && emission.rateOverTime > 0.0f; }
    // When emission ends (or ended) in cycle time; +inf while it loops on.
    double EmissionEnd() const;
    void PlayOwn();
    void StopOwn(StopBehavior behavior);
    void ClearOwn();
    bool AliveOwn() const;

    bool playing_ = false;
    double elapsed_ = 0;
    double stoppedAt_ = -1;   // cycle time of the last Stop, or -1
    double clearedAt_ = -1;   // cycle time of the last Clear, or -1
};

}  // namespace engine
