#include "engine/time/time.h"

namespace engine {
namespace {
struct TimeState {
    double time = 0, delta = 0, unscaledTime = 0, unscaledDelta = 0, realtime = 0;
    double fixedTime = 0, scale = 1;
    bool inFixed = false;
    uint64_t frame = 0;
};
TimeState g;
}  // namespace

double Time::time() { return g.inFixed ? g.fixedTime : g.time; }
double Time::deltaTime() { return g.inFixed ? fixedDeltaTime() : g.delta; }
double Time::unscaledTime() { return g.unscaledTime; }
double Time::unscaledDeltaTime() { return g.unscaledDelta; }
double Time::realtimeSinceStartup() { return g.realtime; }
double Time::fixedTime() { return g.fixedTime; }
bool Time::inFixedTimeStep() { return g.inFixed; }
uint64_t Time::frameCount() { return g.frame; }
double Time::timeScale() { return g.scale; }
void Time::SetTimeScale(double scale) { g.scale = scale < 0 ? 0 : scale; }

namespace detail {
void AdvanceTime(double dt) {
    if (dt < 0) dt = 0;
    ++g.frame;
    g.unscaledDelta = dt;
    g.unscaledTime += dt;
    g.realtime += dt;
    g.delta = dt * g.scale;
    g.time += g.delta;
}
void EnterFixedStep() {
    g.fixedTime += Time::fixedDeltaTime();
    g.inFixed = true;
}
void LeaveFixedStep() { g.inFixed = false; }
void ResetTime() { g = TimeState{}; }
}  // namespace detail

}  // namespace engine
