// Loading the shipped configuration as the start-up does: the packed
// content's bundles opened from the package folder (decrypted with the
// development settings' password, unzipped) and every configuration class
// read through the start-up's loaders (AssetBundleManager,
// BundleConfigSource, ConfigManager::LoadConfigs with the features' data
// initialisations, DataCfg::Init), frames running unthrottled. Bytes are
// the configuration texts read; the engine reset before each load is left
// out of the time.
// Targets: the whole pack in under 20 ms, at 100 MB/s or more.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/time/clock.h"
#include "src/assets/asset_bundle_manager.h"
#include "src/config/bundle_config_source.h"
#include "src/config/config_consts.h"
#include "src/config/config_manager.h"
#include "src/config/data_cfg.h"

namespace {

using Orvel::CSVConfig::ConfigSource;

class Host : public engine::Component {};

// Passes every read on and counts the bytes that came back.
class CountingSource final : public ConfigSource {
public:
    explicit CountingSource(std::shared_ptr<ConfigSource> inner) : _inner(std::move(inner)) {}

    std::optional<std::string> Text(const std::string& path) override {
        std::optional<std::string> text = _inner->Text(path);
        if (text) bytes += text->size();
        return text;
    }
    bool Exists(const std::string& path) override { return _inner->Exists(path); }
    engine::Routine LoadText(std::string path, TextResult out) override {
        engine::Routine load = _inner->LoadText(path, out);
        co_await std::move(load);
        if (*out) bytes += (*out)->size();
    }

    size_t bytes = 0;

private:
    std::shared_ptr<ConfigSource> _inner;
};

std::string BundlePassword() {
    std::ifstream in(SHELF_SETTINGS_FILE, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const nlohmann::json settings = nlohmann::json::parse(s.str(), nullptr, false);
    if (!settings.is_object() || !settings.contains("bundlePassword")) return {};
    return settings["bundlePassword"].get<std::string>();
}

void BM_LoadShippedConfiguration(benchmark::State& state) {
    const std::string password = BundlePassword();
    // The start-up's logger has read the local time (and so set the zone)
    // before the load; without a zone every zip entry's time conversion
    // reads the zone file again.
    benchmark::DoNotOptimize(engine::Clock::LocalNow());
    size_t bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::ResetEngine();
        state.ResumeTiming();
        Orvel::AssetBundles::AssetBundleManager::Instance()->Init("publish/vc", password, SHELF_PACKAGE_DIR);
        auto source = std::make_shared<CountingSource>(std::make_shared<Orvel::CSVConfig::BundleConfigSource>());
        ConfigSource::SetCurrent(source);
        engine::GameObject::Create("Host")->AddComponent<Host>()->StartRoutine(ConfigManager::Instance().LoadConfigs());
        frames = 0;
        for (; frames < 10000 && !ConfigManager::Instance().Loaded(); ++frames) engine::Frame(1.0 / 60);
        DataCfg::Init();
        bytes = source->bytes;
        if (!ConfigManager::Instance().GetConfig<CommonConst>()) {
            state.SkipWithError("the configuration did not load (package folder or password)");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * static_cast<int64_t>(state.iterations()));
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["frames"] = frames;
    engine::ResetEngine();
}
BENCHMARK(BM_LoadShippedConfiguration)->Unit(benchmark::kMillisecond);

}  // namespace
