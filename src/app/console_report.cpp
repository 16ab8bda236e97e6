#include "src/app/console_report.h"

#include <cstdio>
#include <string>

#include "engine/core/kernel.h"
#include "src/app/application_loader.h"
#include "src/app/init_manager.h"
#include "src/app/loading_manager.h"
#include "src/core/event_system.h"
#include "src/home/scene_main.h"
#include "src/data/db.h"

namespace App {

namespace {

struct Report {
    Orvel::EventSystem::EventSubscriber subs;
    int lastPercent = -1;
    bool homeShown = false;
};

void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace

void ReportToConsole() {
    static Report report;
    report.subs.Subscribe<Orvel::Loading::LoadingProgressUpdated>([](Orvel::Loading::LoadingProgressUpdated* e) {
        // The host has printed the reason on stderr.
        if (Orvel::Loading::ApplicationLoader::Stopped()) return;
        // One line per whole percent: the timed waits move a little every frame.
        const int percent = static_cast<int>(e->Progress() * 100.0f);
        if (percent == report.lastPercent) return;
        report.lastPercent = percent;
        Line("Loading " + SceneLoading::ProgressText(e->Progress()));
    });
    engine::AddFramePoller(engine::FramePhase::Tweens, [] {
        // The level the home page offers (its text may wait for the
        // page, which a new player's first level covers at once).
        const bool open = static_cast<bool>(SceneMain::ins());
        if (open && !report.homeShown)
            Line("Home: LEVEL " + std::to_string((DB::User ? DB::User->MaxPassedLevel() : 0) + 1));
        report.homeShown = open;
    });
}

}  // namespace App
