// The shelfgame program: the engine host running the game's first scene.
#include "engine/host/host.h"
#include "engine/window/window.h"
#include "src/app/services.h"
#include "src/gameplay/autoplay_bot.h"

int main(int argc, char** argv) {
    engine::window::Install();
    App::InstallServices();
    return engine::host::Main(argc, argv, "Logo", [](const engine::host::Options& options) {
        if (options.autoplay) Orvel::Tessarine::GamePlay::AutoplayBot::Instance();
    });
}
