/*
 * Runs an effect as a clock plus a list of particles. Play resets the clock and the birth counter;
 * Update advances the clock, then Simulate ages, removes, adds and places particles. Whether the
 * effect is playing, emitting or alive is worked out from the clock and the stop and clear times,
 * not from the list. Billboards turns the list as it stands into quads and changes nothing.
 */
#include "engine/fx/particle_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "engine/core/game_object.h"
#include "engine/time/time.h"

namespace engine {
namespace {

// A small generator for one particle: its stream depends on the seed and
// the particle's number alone.
struct ParticleRandom {
    uint64_t state;
    // Seed and index fill separate halves of the state, so two different pairs cannot start from
    // the same state.
    ParticleRandom(uint32_t seed, uint32_t index) : state((uint64_t(seed) << 32 | index) ^ 0x9e3779b97f4a7c15ull) {}
    float Next() {  // [0, 1)
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // Keeps the top 24 bits, which a float holds exactly; the largest result is (2^24 - 1) /
        // 2^24, so 1 is not reached.
        return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
    }
    // Takes one draw even when min equals max, so widening a range does not shift the values drawn
    // after it.
    float In(const ParticleSystem::Range& r) { return r.min + (r.max - r.min) * Next(); }
};

}  // namespace

// Starts with this system, then goes through the child objects. Another ParticleSystem on the same
// object is not visited.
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

// With a delay of 1 and a duration of 5 emission ends at 6; a stop at 3 brings that down to 3. A
// looping system has a finite end only through a stop.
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
    // A stop during the start delay means nothing was born.
    if (end <= main.startDelay) return false;
    // A clear before the end does not settle it, since births may have followed; one at or after
    // the end removed the last of them.
    if (clearedAt_ >= end) return false;
    return elapsed_ < end + double(main.startLifetime);
}

// Depends on the clock as well as the flag, so it can turn false before Update lowers playing_.
// With delay 1, duration 2 and lifetime 5 it holds until 8, or until 3 if the system does not
// emit.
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
    // Asks isPlaying rather than the flag, so a cycle that has run out can be restarted before
    // Update has noticed its end.
    if (isPlaying()) return;
    playing_ = true;
    elapsed_ = 0;
    stoppedAt_ = -1;
    clearedAt_ = -1;
    emitted_ = 0;  // particles of an earlier cycle live out
}

void ParticleSystem::StopOwn(StopBehavior behavior) {
    // A second stop keeps the time of the first, but may still clear.
    if (playing_) {
        playing_ = false;
        // A stop while the last particles live out must not move the end later: with duration 5
        // and no delay, a stop at 6 records 5.
        stoppedAt_ = std::min(elapsed_, EmissionEnd());
    }
    if (behavior == StopBehavior::StopEmittingAndClear) ClearOwn();
}

void ParticleSystem::ClearOwn() {
    // The time is kept for AliveOwn. The birth counter is left alone, so cleared particles are not
    // born again.
    clearedAt_ = elapsed_;
    particles_.clear();
}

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
    // Without this PlayOwn would return early if the system still counted as playing, and no new
    // cycle would start.
    playing_ = false;
    PlayOwn();
}

void ParticleSystem::Update() {
    const double before = elapsed_;
    // The clock also runs on after a stop, until the last particle's lifetime is over.
    if (playing_ || AliveOwn()) elapsed_ += Time::deltaTime();
    // A finished cycle stops by itself.
    if (playing_ && !isPlaying()) {
        playing_ = false;
        // Records when emission ended, not the present time, which is later by the particles'
        // lifetime. Looping systems do not get here.
        stoppedAt_ = EmissionEnd();
    }
    Simulate(before);
}

// The order of the draws is part of the effect's look: adding or moving one changes the later
// values of the same seed.
ParticleSystem::Particle ParticleSystem::Spawn(uint32_t index, float age, const glm::mat4& toSimulation) const {
    ParticleRandom rnd(main.randomSeed, index);
    Particle p;
    p.index = index;
    p.age = age;
    p.lifetime = main.startLifetime;
    // Drawn for all shapes, even where one is unused, so changing the shape leaves speed, size and
    // colour as they were.
    const float u = rnd.Next(), v = rnd.Next(), w = rnd.Next();
    const float phi = glm::two_pi<float>() * v;
    glm::vec3 pos(0.0f), dir(0.0f, 1.0f, 0.0f);
    switch (shape.type) {
        case ShapeType::Sphere: {
            // An even height on the unit sphere gives evenly spread directions. The max keeps
            // rounding from putting a negative number under the root.
            const float z = 2.0f * u - 1.0f, r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            dir = {r * std::cos(phi), z, r * std::sin(phi)};
            pos = dir * (shape.radius * w);
            break;
        }
        case ShapeType::Cone: {
            const float a = glm::radians(shape.angle) * u;
            dir = {std::sin(a) * std::cos(phi), std::cos(a), std::sin(a) * std::sin(phi)};
            // The square root spreads points evenly over the disc: w = 0.25 gives half the radius,
            // which encloses a quarter of the area. Sharing phi with the direction makes particles
            // lean outwards.
            pos = glm::vec3(std::cos(phi), 0.0f, std::sin(phi)) * (shape.radius * std::sqrt(w));
            break;
        }
        case ShapeType::Box:
            pos = {u - 0.5f, v - 0.5f, w - 0.5f};
            break;
    }
    pos *= shape.scale;
    const float speed = rnd.In(main.startSpeed);
    if (main.simulationSpace == SimulationSpace::World) {
        pos = glm::vec3(toSimulation * glm::vec4(pos, 1.0f));
        // The 3x3 part leaves out the object's translation, and normalizing keeps its scale out of
        // the speed. A zero vector is not normalized, as that would divide by zero.
        const glm::vec3 d = glm::mat3(toSimulation) * dir;
        if (glm::dot(d, d) > 0.0f) dir = glm::normalize(d);
    }
    p.origin = pos;
    p.velocity = dir * speed;
    p.startSize = rnd.In(main.startSize);
    p.startRotation = rnd.In(main.startRotation);
    p.spin = rnd.In(main.rotationSpeed);
    const size_t colours = main.startColors.size();
    // With three colours a draw of 0.5 gives 1.5, cut to index 1. An empty list takes no draw, so
    // the sprite then uses this one.
    p.startColor = colours ? main.startColors[std::min(colours - 1, static_cast<size_t>(rnd.Next() * colours))]
                           : glm::vec4(1.0f);
    const size_t sprites = renderer.sprites.size();
    p.sprite = sprites ? static_cast<int>(std::min(sprites - 1, static_cast<size_t>(rnd.Next() * sprites))) : -1;
    return p;
}

void ParticleSystem::Simulate(double before) {
    const float dt = static_cast<float>(elapsed_ - before);
    for (Particle& p : particles_) p.age += dt;
    // Dead particles go before births, so their places under maxParticles are free in the same
    // step.
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    // Births of this step: only in a cycle that was played.
    const float rate = emission.rateOverTime;
    if (emission.enabled && rate > 0 && (playing_ || stoppedAt_ >= 0)) {
        const double end = std::min(EmissionEnd(), elapsed_);
        const double life = main.startLifetime;
        // Those that would have died by now already are skipped at once.
        const double firstAlive = std::ceil((elapsed_ - life - main.startDelay) * rate);
        // At 10 s with delay 1, lifetime 2 and rate 10, counting resumes at particle 70. The limit
        // keeps the value within uint32_t before the cast.
        if (firstAlive > emitted_) emitted_ = static_cast<uint32_t>(std::min(firstAlive, 4.0e9));
        const glm::mat4 world = main.simulationSpace == SimulationSpace::World && gameObject()
                                    ? transform().localToWorldMatrix()
                                    : glm::mat4(1.0f);
        for (;;) {
            // Computed from the number rather than summed up, so rounding errors do not gather.
            // With no delay, duration 1 and rate 10, numbers 0 to 9 are born; number 10 falls on
            // the end and is not.
            const double birth = double(main.startDelay) + double(emitted_) / rate;
            if (birth >= end) break;
            const uint32_t index = emitted_++;
            const double age = elapsed_ - birth;
            // The number is already used up, so a skipped birth is not made up later and the loop
            // still moves on.
            if (age >= life || static_cast<int>(particles_.size()) >= main.maxParticles) continue;
            particles_.push_back(Spawn(index, static_cast<float>(age), world));
        }
    }
    for (Particle& p : particles_) {
        const float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        // Worked out afresh from the birth values and the age, so the path does not depend on the
        // length of the steps.
        p.position = p.origin + p.velocity * p.age + 0.5f * main.gravity * p.age * p.age;
        // Halfway through life a multiplier of 0.5 gives 1 - 0.5 * 0.5 = 0.75 of the start size.
        p.size = p.startSize * (1.0f + (sizeOverLifetime - 1.0f) * t);
        p.color = p.startColor * (glm::vec4(1.0f) + (colorOverLifetime - glm::vec4(1.0f)) * t);
        p.rotation = p.startRotation + p.spin * p.age;
    }
}

void ParticleSystem::Billboards(const glm::mat4& objectToWorld, const glm::vec3& right, const glm::vec3& up,
                                std::vector<Billboard>& out) const {
    const bool local = main.simulationSpace == SimulationSpace::Local;
    const float scale = glm::length(glm::vec3(objectToWorld[0]));
    for (const Particle& p : particles_) {
        // World-space particles had the object's matrix applied at birth; applying it again would
        // move them twice.
        const glm::vec3 c = local ? glm::vec3(objectToWorld * glm::vec4(p.position, 1.0f)) : p.position;
        const float h = 0.5f * p.size * scale;
        const float a = glm::radians(p.rotation);
        // Half-axes of the turned quad: at 90 degrees r points along up and u against right.
        const glm::vec3 r = (std::cos(a) * right + std::sin(a) * up) * h;
        const glm::vec3 u = (std::cos(a) * up - std::sin(a) * right) * h;
        Billboard& b = out.emplace_back();
        b.corners[0] = c - r - u;
        b.corners[1] = c - r + u;
        b.corners[2] = c + r + u;
        b.corners[3] = c + r - u;
        b.color = p.color;
        b.sprite = p.sprite;
    }
}

void ParticleSystem::OnDisable() {
    StopOwn(StopBehavior::StopEmittingAndClear);
}

}  // namespace engine
