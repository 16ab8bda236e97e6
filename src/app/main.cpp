// The shelfgame program: the engine host running the game's first scene.
#include "engine/host/host.h"

int main(int argc, char** argv) { return engine::host::Main(argc, argv, "MainScene"); }
