// Runs the real configuration load over in-memory texts, as the start-up's
// configuration step does (every registered data initialisation included).
//
//   ASSERT_TRUE(shelftest::LoadConfigTexts(world, {{"config/tables/ProductData", "1,A,1,,0,0\n"}}));
//   auto products = ConfigManager::Instance().GetConfig<ProductDataConfig>();
//
// Header only: the game's libraries are linked by the test executables that
// use it, not by the harness.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "src/config/bundle_config_source.h"
#include "src/config/config_manager.h"
#include "src/config/config_source.h"
#include "tests/support/world.h"

namespace shelftest {

class ConfigLoadHost : public engine::Component {};

// Runs the load over the current configuration source, stepping the frame
// loop with `step`. False when the load did not end.
template <class Step>
bool RunConfigLoadWith(Step step) {
    engine::GameObject* go = engine::GameObject::Create("ConfigLoadHost");
    go->AddComponent<ConfigLoadHost>()->StartRoutine(ConfigManager::Instance().LoadConfigs());
    for (int i = 0; i < 400 && !ConfigManager::Instance().Loaded(); ++i) step();
    engine::Destroy(go);
    return ConfigManager::Instance().Loaded();
}

inline bool RunConfigLoad(World& world) {
    return RunConfigLoadWith([&world] { world.Step(); });
}

// Paths are configuration paths ("config/tables/LevelData"); a class whose
// file is not given is left out, as with a missing asset. The driver
// programs, which have no World, pass their own frame step.
template <class Step>
bool LoadConfigTextsWith(const std::map<std::string, std::string>& texts, Step step) {
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    for (const auto& [path, text] : texts) source->Set(path, text);
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    return RunConfigLoadWith(step);
}

inline bool LoadConfigTexts(World& world, const std::map<std::string, std::string>& texts) {
    return LoadConfigTextsWith(texts, [&world] { world.Step(); });
}

// The configuration of the opened bundles, read as the start-up reads it.
inline bool LoadConfigFromBundles(World& world) {
    Orvel::CSVConfig::ConfigSource::SetCurrent(std::make_shared<Orvel::CSVConfig::BundleConfigSource>());
    return RunConfigLoad(world);
}

}  // namespace shelftest
