// ConfigManager owns every configuration table and constant class. One load
// reads the 32 tables and 12 constant classes in a fixed order (each path
// through the matched segment rule), registers each object under its class
// name, and then runs the features' data initialisations in a fixed order.
//
//   handle = host->StartRoutine(ConfigManager::Instance().LoadConfigs());
//   ... once ConfigManager::Instance().Loaded():
//   auto revive = ConfigManager::Instance().GetConfig<ReviveConfig>();   // null when not loaded
//
// A feature registers its data initialisation where it is defined, with an
// order key that fixes when it runs (ascending; the keys are spaced by 100
// so a later feature fits between two others):
//
//   static const auto registered = ConfigManager::RegisterDataInit(
//       800, "ReviveManager.InitData", [] { ReviveManager::Instance().InitData(); });
//
// A load spans several frames (asset loads end on later frames); meanwhile
// GetConfig already answers for the classes loaded so far. Loaded objects
// are shared and read-only: a reader may keep one across a reload.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ordered_map.h"
#include "engine/core/routine.h"
#include "src/config/config_base.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"

class ConfigManager : public Orvel::Singleton::Singleton<ConfigManager> {
public:
    static constexpr const char* DefaultTableBundle = "config/tables/";
    static constexpr const char* DefaultConstBundle = "config/const/";

    // Registers init under order key (replacing what the key held, which is
    // returned so tests can put it back; an empty init removes the key).
    static std::function<void()> RegisterDataInit(int order, std::string name, std::function<void()> init);
    // The registered initialisations' names, in the order a load runs them.
    static std::vector<std::string> DataInitNames();
    // The clear of a shop index, run by ClearConfigs from the highest order
    // key down; the same replace rule.
    static std::function<void()> RegisterIndexClear(int order, std::function<void()> clear);
    // Clears the "reload the configuration at the next level" request; run
    // first by every load.
    static std::function<void()> RegisterReloadRequestClear(std::function<void()> clear);

    bool Loaded() const { return _loaded; }
    // The whole load as a routine for the caller to start; refused (with a
    // log line) while another one runs.
    engine::Routine LoadConfigs();
    // Empties every registered object and the shop indexes; Loaded stays.
    void ClearConfigs();

    // The object registered under T's class name, when it is a T.
    template <class T>
    std::shared_ptr<const T> GetConfig() const {
        auto it = _configs.find(T::ClassName);
        if (it == _configs.end()) return nullptr;
        return std::dynamic_pointer_cast<const T>(it->second);
    }

    using Factory = std::shared_ptr<Orvel::CSVConfig::ConfigBase> (*)();

private:
    engine::Routine LoadConfig(std::string path, bool mergeReplace, Factory make, std::string key);

    engine::OrderedMap<std::string, std::shared_ptr<Orvel::CSVConfig::ConfigBase>> _configs;
    bool _loaded = false;
    bool _loading = false;
};
