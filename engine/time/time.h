// engine::Time: the frame's view of time. Game time is scaled by timeScale;
// unscaled time is not; realtimeSinceStartup also runs while the game is
// paused. Inside a fixed step deltaTime is the fixed step.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    static double time();
    static double deltaTime();
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double realtimeSinceStartup();
    static double fixedTime();
    static double fixedDeltaTime() { return 0.02; }
    static bool inFixedTimeStep();
    static uint64_t frameCount();
    static double timeScale();
    static void SetTimeScale(double scale);
};

namespace detail {
// Kernel-only: one frame's advance, the fixed step flag, and a reset.
void AdvanceTime(double dt);
void EnterFixedStep();
void LeaveFixedStep();
void ResetTime();
}  // namespace detail

}  // namespace engine
