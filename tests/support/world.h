// The headless test harness. A World gives each test a fresh engine: every
// object and routine gone, every registered process-wide service reset, a
// temporary data folder, clocks pinned to a date and zone, fixed random
// seeds, and captured log lines.
//
//   World w({.utcMs = World::UtcMs(2026, 3, 8, 6, 0, 0), .zone = "America/New_York"});
//   w.Step(4, 0.25);
//   EXPECT_TRUE(w.Logged("Routine couldn't be started"));
//   w.SetScreenSize(1242, 2688);
//   EXPECT_TRUE(w.Click("Canvas/Dialog/OK"));   // pressed, released, clicked
//
// Reports to the phone's analytics services go to a recording fake
// (w.analytics()); a test that wants the desktop file installs the desktop
// bridge itself.
//
// UI input goes through the event system like a finger's: points are screen
// pixels from the bottom-left corner, and each call steps one frame so the
// input is delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "tests/support/temp_folder.h"

namespace engine {
class GameObject;
class FakeAnalyticsBridge;
class XorShiftSource;
}

namespace shelftest {

class World {
public:
    struct Options {
        int64_t utcMs = UtcMs(2026, 3, 10, 4, 0, 0);
        std::string zone = "UTC";
        uint32_t seed = 12345;
    };

    World() : World(Options{}) {}
    explicit World(const Options& options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static int64_t UtcMs(int y, int mo, int d, int h, int mi, int s);

    engine::ManualClock& clock() { return *clock_; }
    const std::string& dataDir() const { return dataDir_.path(); }
    // The fake installed at construction; valid while it is the current bridge.
    engine::FakeAnalyticsBridge& analytics() { return *analytics_; }

    // The application ends and starts again on the same device: every
    // object and process-wide service reset (the preference store closed, the
    // player records gone), the data folder, clock, random generators and
    // captured logs kept, and a fresh recording bridge.
    void NewProcess();

    // Dyadic deltas keep float sums exact.
    void Step(int frames = 1, double dt = 1.0 / 64.0);
    // Frames until pred holds or wallCapSeconds of wall time pass (for real
    // peers on loopback). Returns whether pred held.
    bool RunUntil(const std::function<bool()>& pred, double wallCapSeconds = 5.0, double dt = 1.0 / 64.0);

    // The application going to the background and coming back.
    void Pause();
    void Resume();

    // An active object by name or path (see engine::FindObject).
    engine::GameObject* Find(const std::string& path) const;

    // The screen the canvases size themselves for (a fake screen whose safe
    // area is the whole screen).
    void SetScreenSize(int width, int height);
    // Taps the centre of the object's screen rect. True when the tap reached
    // it: the topmost raycast target there is the object or inside it (a
    // full-screen blocker on top means false). False for a missing object.
    bool Click(const std::string& path);
    // The same for an object in hand (active or not: an inactive one is not
    // laid out, so the tap misses).
    bool Click(engine::GameObject* part);
    // The first object named name at or below root, depth first, inactive
    // ones included; null when there is none.
    static engine::GameObject* FindPart(engine::GameObject* root, const std::string& name);
    // The label on the part, else the first label below it; empty when
    // there is none.
    static std::string TextOf(engine::GameObject* part);
    void Tap(float x, float y);
    // One step of a drag each; pointer 0 is the first finger.
    void PointerDown(float x, float y, int pointerId = 0);
    void PointerMove(float x, float y, int pointerId = 0);
    void PointerUp(float x, float y, int pointerId = 0);
    // The mouse wheel turned by notches (positive away from the user) over a
    // screen point, as the desktop window sends it.
    void Scroll(float x, float y, float notches);

    const std::vector<engine::LogMessage>& logs() const { return logs_; }
    bool Logged(const std::string& substring) const;
    int CountLogged(const std::string& substring) const;
    void ClearLogs() { logs_.clear(); }

private:
    // Installed again after each reset: the device's clock runs on.
    void InstallKept();

    std::shared_ptr<engine::ManualClock> clock_;
    std::shared_ptr<engine::XorShiftSource> random_, shuffle_;
    engine::FakeAnalyticsBridge* analytics_ = nullptr;
    TempFolder dataDir_{"shelftest"};  // removed after the destructor's resets
    std::vector<engine::LogMessage> logs_;
    int logToken_ = 0;
};

}  // namespace shelftest
