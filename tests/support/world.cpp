#include "tests/support/world.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/screen/screen.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_frame.h"

namespace shelftest {

int64_t World::UtcMs(int y, int mo, int d, int h, int mi, int s) {
    return engine::Clock::FromUtc(engine::CivilTime{y, mo, d, h, mi, s, 0});
}

World::World(const Options& o) {
    engine::SetMainThread();
    engine::ResetEngine();
    engine::RunResets();
    clock_ = std::make_shared<engine::ManualClock>(o.utcMs, o.zone);
    random_ = std::make_shared<engine::XorShiftSource>(o.seed);
    shuffle_ = std::make_shared<engine::XorShiftSource>(o.seed + 1);
    InstallKept();

    if (dataDir_.path().empty()) throw std::runtime_error("cannot make a temporary data folder");
    engine::Application::SetPersistentDataPath(dataDir_.path());

    engine::SetConsoleLog(false);
    logToken_ = engine::AddLogListener([this](const engine::LogMessage& m) { logs_.push_back(m); });
}

void World::InstallKept() {
    engine::Service<engine::ClockSource>::Install(clock_);
    engine::Service<engine::RandomSource, engine::Random>::Install(random_);
    engine::Service<engine::RandomSource, engine::ShuffleRandom>::Install(shuffle_);
    auto analytics = std::make_shared<engine::FakeAnalyticsBridge>();
    analytics_ = analytics.get();
    engine::Service<engine::AnalyticsBridge>::Install(std::move(analytics));
}

void World::NewProcess() {
    engine::ResetEngine();
    engine::RunResets();
    engine::Application::SetPersistentDataPath(dataDir_.path());
    InstallKept();
}

World::~World() {
    engine::ResetEngine();
    engine::RunResets();
    engine::RemoveLogListener(logToken_);
    engine::SetConsoleLog(true);
    if (::testing::Test::HasFailure()) {
        for (auto& m : logs_) std::cerr << "[log " << engine::LogTypeName(m.type) << "] " << m.text << "\n";
    }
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

void World::SetScreenSize(int width, int height) {
    auto screen = std::make_unique<engine::FakeScreen>();
    screen->pixelWidth = width;
    screen->pixelHeight = height;
    screen->safe = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    screen->facing = width > height ? engine::ScreenOrientation::LandscapeLeft : engine::ScreenOrientation::Portrait;
    engine::Screen::SetDevice(std::move(screen));
    engine::ui::Refresh();
}

bool World::Click(const std::string& path) { return Click(Find(path)); }

engine::GameObject* World::FindPart(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (size_t i = 0; i < root->childCount(); ++i)
        if (engine::GameObject* found = FindPart(root->child(i), name)) return found;
    return nullptr;
}

std::string World::TextOf(engine::GameObject* part) {
    if (!part) return {};
    auto* label = part->GetComponentInChildren<engine::Text>(true);
    return label ? label->text : std::string();
}

bool World::Click(engine::GameObject* go) {
    if (!go) return false;
    engine::ui::Refresh();  // aim at where the object is laid out now
    auto* rt = dynamic_cast<engine::RectTransform*>(&go->transform());
    if (!rt) return false;
    engine::Ref<engine::GameObject> target(go);
    glm::vec2 at = rt->GetScreenRect().center();
    auto& es = engine::Service<engine::EventSystem>::Get();
    es.QueuePointerDown(0, at);
    es.QueuePointerUp(0, at);
    Step();
    const auto& hit = engine::Service<engine::EventSystem>::Get().lastPressPath();
    return std::find(hit.begin(), hit.end(), target) != hit.end();
}

void World::Tap(float x, float y) {
    auto& es = engine::Service<engine::EventSystem>::Get();
    es.QueuePointerDown(0, {x, y});
    es.QueuePointerUp(0, {x, y});
    Step();
}

void World::PointerDown(float x, float y, int pointerId) {
    engine::Service<engine::EventSystem>::Get().QueuePointerDown(pointerId, {x, y});
    Step();
}

void World::PointerMove(float x, float y, int pointerId) {
    engine::Service<engine::EventSystem>::Get().QueuePointerMove(pointerId, {x, y});
    Step();
}

void World::PointerUp(float x, float y, int pointerId) {
    engine::Service<engine::EventSystem>::Get().QueuePointerUp(pointerId, {x, y});
    Step();
}

void World::Scroll(float x, float y, float notches) {
    engine::Service<engine::EventSystem>::Get().QueueScroll({x, y}, {0.0f, notches});
    Step();
}

bool World::Logged(const std::string& substring) const { return CountLogged(substring) > 0; }

int World::CountLogged(const std::string& substring) const {
    int n = 0;
    for (auto& m : logs_)
        if (m.text.find(substring) != std::string::npos) ++n;
    return n;
}

}  // namespace shelftest
