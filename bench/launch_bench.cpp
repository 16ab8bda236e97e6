// Launch to home: a fresh process on a fresh data folder starts the game
// headless and offline from the logo scene, on the packed content, with an
// unthrottled frame loop of 1/60 s frames, until the home screen is open and
// the loading screen gone. Each iteration is a forked child, so its CPU
// time and peak RSS are the launch's own (read back with wait4).
// Targets: under 0.5 s wall, under 64 MB peak RSS.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/app/init_manager.h"
#include "src/app/service_address.h"
#include "src/app/services.h"
#include "src/home/scene_main.h"
#include "src/ui/layer_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrameCap = 20000;

bool Home() {
    if (!SceneMain::ins()) return false;
    auto* loading = Orvel::UI::Layer::LayerManager::Instance()->GetLayerController(4);
    return !loading || loading->ContentCount() == 0;
}

// The child: 0 once home is open, 1 when the frame cap came first.
int LaunchToHome(const std::string& dataDir) {
    engine::SetMainThread();
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Application::SetPackagePath(SHELF_PACKAGE_DIR);
    std::ifstream in(fs::path(SHELF_SOURCE_DIR) / "content/settings.json");
    std::stringstream text;
    text << in.rdbuf();
    engine::settings::SetDocument(nlohmann::json::parse(text.str()));
    App::InstallServices();
    App::UseService("");
    engine::LoadScene("Logo");
    for (int i = 0; i < kFrameCap; ++i) {
        engine::Frame(1.0 / 60.0);
        if (Home()) return 0;
    }
    return 1;
}

void BM_LaunchToHome(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("launch-bench-" + std::to_string(::getpid()));
    double cpu = 0, rssMb = 0, wallSum = 0;
    int runs = 0;
    for (auto _ : state) {
        const fs::path dir = root / std::to_string(runs);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(LaunchToHome(dir.string()));
        int status = 0;
        struct rusage usage {};
        ::wait4(pid, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the launch did not reach home");
            break;
        }
        state.SetIterationTime(wall);
        wallSum += wall;
        cpu += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
        rssMb = std::max(rssMb, usage.ru_maxrss / 1024.0);
        ++runs;
    }
    fs::remove_all(root);
    if (runs == 0) return;
    state.counters["wall_s"] = wallSum / runs;
    state.counters["cpu_s"] = cpu / runs;
    state.counters["peak_rss_MB"] = rssMb;
}

BENCHMARK(BM_LaunchToHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
