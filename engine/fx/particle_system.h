// ParticleSystem: an effect's timing and its particles. It keeps the
// parameters effects are authored with, answers what game code asks of a
// running effect (is it playing, is anything still alive) and simulates its
// particles, advancing with scaled game time while its object is active.
// The draw list (engine/render) draws the particles as camera-facing quads
// of the renderer's sprites (Billboards below); headless they are data.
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
//
// Particles: while emitting, particle n of a cycle is born at start delay
// + n / rate (up to maxParticles alive at once; births past the cap are
// skipped), so counts do not depend on the frame rate. Each one takes its
// start values from a generator seeded with randomSeed and n alone (the
// same effect plays the same way every time): a point and direction from
// the shape, a speed, size, rotation, spin, one of startColors and one of
// the renderer's sprites. It moves in a straight line bent by gravity,
// lives startLifetime seconds, and over that life its size is scaled
// towards sizeOverLifetime and its colour towards colorOverLifetime (both
// multipliers reached at its death). Positions are in the object's space,
// or with simulationSpace World in world space where the object stood at
// the birth's frame.
//
// Shapes (the emitter's local space, positions multiplied by shape.scale):
// Sphere: a point within radius, moving outwards; Cone: from a disc of
// radius, up +y, spread by up to angle degrees; Box: a point in the unit
// box, moving up +y.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class ParticleSystem final : public Component {
public:
    // A value picked evenly between min and max for each particle.
    struct Range {
        float min = 0, max = 0;
        Range() = default;
        Range(float v) : min(v), max(v) {}  // NOLINT: a plain number is a fixed value
        Range(float lo, float hi) : min(lo), max(hi) {}
    };
    enum class SimulationSpace { Local, World };
    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        float startDelay = 0.0f;
        float startLifetime = 5.0f;
        bool playOnAwake = true;
        Range startSpeed{5.0f};
        Range startSize{1.0f};
        Range startRotation{0.0f};  // degrees
        Range rotationSpeed{0.0f};  // degrees per second
        std::vector<glm::vec4> startColors{glm::vec4(1.0f)};
        glm::vec3 gravity{0.0f};  // units per second², in the simulation space
        int maxParticles = 1000;
        SimulationSpace simulationSpace = SimulationSpace::Local;
        uint32_t randomSeed = 1;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles per second
    };
    enum class ShapeType { Sphere, Cone, Box };
    struct ShapeModule {
        ShapeType type = ShapeType::Cone;
        float radius = 1.0f;
        float angle = 25.0f;  // degrees, Cone
        glm::vec3 scale{1.0f};
    };
    struct RendererModule {
        // One picked per particle; none: plain quads.
        std::vector<std::string> sprites;
    };
    enum class StopBehavior { StopEmitting, StopEmittingAndClear };

    struct Particle {
        uint32_t index = 0;  // its number in the cycle
        float age = 0, lifetime = 0;
        glm::vec3 origin{0.0f}, velocity{0.0f};  // at birth
        glm::vec3 position{0.0f};                // now
        float startSize = 1, size = 1;
        float startRotation = 0, rotation = 0;   // degrees
        float spin = 0;                          // degrees per second
        glm::vec4 startColor{1.0f}, color{1.0f};
        int sprite = -1;                         // into renderer.sprites
    };
    // One camera-facing quad: corners lower-left, upper-left, upper-right,
    // lower-right.
    struct Billboard {
        glm::vec3 corners[4];
        glm::vec4 color{1.0f};
        int sprite = -1;
    };

    MainModule main;
    EmissionModule emission;
    ShapeModule shape;
    RendererModule renderer;
    float sizeOverLifetime = 1.0f;
    glm::vec4 colorOverLifetime{1.0f};

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    void Clear(bool withChildren = true);

    bool isPlaying() const;
    bool isEmitting() const;
    // Playing, or particles left from a stop.
    bool IsAlive(bool withChildren = true) const;
    // Seconds since the cycle started, the start delay included.
    float time() const { return static_cast<float>(elapsed_); }

    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }
    // Particles born this cycle, the skipped ones included.
    uint32_t emittedCount() const { return emitted_; }
    // The quads of the living particles, appended to out: each centred on
    // the particle (brought into world space through objectToWorld when it
    // simulates locally; its size always scaled by that matrix's x axis), spanning
    // right and up (unit world axes: the camera's, or a canvas's x and y),
    // turned by its rotation.
    void Billboards(const glm::mat4& objectToWorld, const glm::vec3& right, const glm::vec3& up,
                    std::vector<Billboard>& out) const;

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
    Particle Spawn(uint32_t index, float age, const glm::mat4& toSimulation) const;
    void Simulate(double before);

    bool playing_ = false;
    double elapsed_ = 0;
    double stoppedAt_ = -1;   // cycle time of the last Stop, or -1
    double clearedAt_ = -1;   // cycle time of the last Clear, or -1
    uint32_t emitted_ = 0;
    std::vector<Particle> particles_;
};

}  // namespace engine
