// The shelfgame program: the engine host running the game's first scene,
// against the game service named by --service, offline without one; a
// headless run reports its progress on stdout.
#include "engine/host/host.h"
#include "engine/window/window.h"
#include "src/app/console_report.h"
#include "src/app/save_guard.h"
#include "src/app/service_address.h"
#include "src/app/services.h"
#include "src/gameplay/autoplay_bot.h"

int main(int argc, char** argv) {
    engine::window::Install();
    App::InstallServices();
    return engine::host::Main(argc, argv, "Logo", [](const engine::host::Options& options) {
        App::UseService(options.service);
        App::GuardSaving();
        if (options.headless) App::ReportToConsole();
        if (options.autoplay) Orvel::Tessarine::GamePlay::AutoplayBot::Instance();
    });
}
