// The shelfgame program: the engine host running the game's first scene.
#include "engine/host/host.h"
#include "src/app/services.h"

int main(int argc, char** argv) {
    App::InstallServices();
    return engine::host::Main(argc, argv, "MainScene");
}
