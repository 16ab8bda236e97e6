#include "src/app/save_guard.h"

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/host/host.h"
#include "engine/prefs/pref_store.h"
#include "engine/time/time.h"
#include "src/app/application_loader.h"
#include "src/home/scene_main.h"
#include "src/ui/common_boxes.h"
#include "src/ui/scene_mgr.h"

namespace App {

namespace {

// Before home, the start-up stops on the problem (the loading screen, the
// log) before the run ends; this long at most, should it not get there.
constexpr double kStartUpWait = 10.0;

struct Guard {
    bool told = false;
    double seenAt = -1;
};

Guard& TheGuard() {
    static Guard guard;
    static bool registered = (engine::RegisterReset([] { TheGuard() = Guard{}; }), true);
    (void)registered;
    return guard;
}

void Tell(const std::string& problem) {
    const std::string message = CannotSaveMessage(problem);
    engine::host::ReportFatal(message);
    if (!SceneMain::ins()) {
        // Still starting: nothing of the player's is on screen yet.
        Orvel::Loading::ApplicationLoader::Stop(message);
        return;
    }
    if (auto* box = SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog")) {
        box->Show(
            message, [](bool) { engine::Application::Quit(); }, false, "");
    } else {
        engine::Application::Quit();
    }
}

}  // namespace

std::string SavingProblem() { return engine::Service<engine::PrefStore>::Get().saveProblem(); }

std::string CannotSaveMessage(const std::string& problem) { return "your progress cannot be saved: " + problem; }

void GuardSaving() {
    TheGuard() = Guard{};
    engine::AddFramePoller(engine::FramePhase::Tweens, [] {
        Guard& g = TheGuard();
        if (g.told) return;
        const std::string problem = SavingProblem();
        if (problem.empty()) return;
        const double now = engine::Time::realtimeSinceStartup();
        if (g.seenAt < 0) g.seenAt = now;
        const bool starting = !SceneMain::ins() && !Orvel::Loading::ApplicationLoader::Stopped();
        if (starting && now - g.seenAt < kStartUpWait) return;
        g.told = true;
        Tell(problem);
    });
}

}  // namespace App
