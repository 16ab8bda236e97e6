#include "tests/support/world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"

namespace shelftest {

int64_t World::UtcMs(int y, int mo, int d, int h, int mi, int s) {
    return engine::Clock::FromUtc(engine::CivilTime{y, mo, d, h, mi, s, 0});
}

World::World(const Options& o) {
    engine::SetMainThread();
    engine::ResetEngine();
    engine::RunResets();
    auto clock = std::make_unique<engine::ManualClock>(o.utcMs, o.zone);
    clock_ = clock.get();
    engine::Clock::SetSource(std::move(clock));
    engine::Random::SetSource(std::make_unique<engine::XorShiftSource>(o.seed));
    engine::ShuffleRandom::SetSource(std::make_unique<engine::XorShiftSource>(o.seed + 1));

    std::string tmpl = (std::filesystem::temp_directory_path() / "shelftest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary data folder");
    dataDir_ = tmpl;
    engine::Application::SetPersistentDataPath(dataDir_);

    engine::SetConsoleLog(false);
    logToken_ = engine::AddLogListener([this](const engine::LogMessage& m) { logs_.push_back(m); });
}

World::~World() {
    engine::ResetEngine();
    engine::RunResets();
    engine::RemoveLogListener(logToken_);
    engine::SetConsoleLog(true);
    if (::testing::Test::HasFailure()) {
        for (auto& m : logs_) std::cerr << "[log " << engine::LogTypeName(m.type) << "] " << m.text << "\n";
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void World::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) engine::Frame(dt);
}

bool World::RunUntil(const std::function<bool()>& pred, double wallCapSeconds, double dt) {
    auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall > wallCapSeconds) return false;
        engine::Frame(dt);
        // Give a real peer a moment without turning the loop into a spin.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void World::Pause() {
    engine::Application::SendFocus(false);
    engine::Application::SendPause(true);
}

void World::Resume() {
    engine::Application::SendPause(false);
    engine::Application::SendFocus(true);
}

engine::GameObject* World::Find(const std::string& path) const { return engine::FindObject(path); }

bool World::Logged(const std::string& substring) const { return CountLogged(substring) > 0; }

int World::CountLogged(const std::string& substring) const {
    int n = 0;
    for (auto& m : logs_)
        if (m.text.find(substring) != std::string::npos) ++n;
    return n;
}

}  // namespace shelftest
