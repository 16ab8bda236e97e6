#include "src/config/data_cfg.h"

#include "src/config/cf_const.h"
#include "src/config/config_source.h"
#include "src/core/logger.h"

using Orvel::CSVConfig::ConfigSource;

std::optional<std::string> DataCfg::LoadText(const std::string& path) {
    std::string replaced = Orvel::CSVConfig::ResolveConfigPath(path);
    std::string_view bundle, asset;
    if (!Orvel::CSVConfig::SplitConfigPath(replaced, bundle, asset)) return std::nullopt;
    return ConfigSource::Current().Text(replaced);
}

std::optional<engine::json::Json> DataCfg::LoadJson(const std::string& filepath, const std::string& jsonPath) {
    std::string path = (jsonPath.empty() ? std::string(DefaultJsonBundle) : jsonPath) + filepath;
    std::optional<std::string> text = LoadText(path);
    if (!text) return std::nullopt;
    engine::json::Json doc;
    if (!engine::json::Parse(*text, doc)) {
        Logs::Common()->Error("{0} is not JSON", path);
        return std::nullopt;
    }
    return doc;
}

void DataCfg::Init() { cf_const::Init(); }

void DataCfg::ClearInfo() {}

void DataCfg::NotFit(const std::string& filepath, const std::string& jsonPath) {
    Logs::Common()->Error("{0}{1} does not fit its type", jsonPath.empty() ? DefaultJsonBundle : jsonPath, filepath);
}
