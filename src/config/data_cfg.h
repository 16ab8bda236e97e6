// DataCfg: the reader of the JSON configuration files (global constants,
// segment rules, language tables, ranking names, notification tables). Every
// path goes through the matched segment rule, as the table loader's do.
//
//   if (auto doc = DataCfg::LoadJson("cfgRankingStar")) {      // "config/json/cfgRankingStar"
//       std::vector<std::string> names;
//       engine::json::ReadIgnoreCase(*doc, "Names", names);    // member names match without case
//   }
//
// Readers take members with engine::json::ReadIgnoreCase, the rule these
// files are written to. A missing file gives nothing; one that is not JSON
// gives nothing and a log line.
#pragma once

#include <optional>
#include <string>

#include "engine/json/json.h"

class DataCfg {
public:
    static constexpr const char* DefaultJsonBundle = "config/json/";

    DataCfg() = delete;

    // The text at path (after the segment replacement), read at once.
    static std::optional<std::string> LoadText(const std::string& path);
    // The JSON at jsonPath + filepath; an empty jsonPath means
    // "config/json/". Nothing when the file is missing or is not JSON.
    static std::optional<engine::json::Json> LoadJson(const std::string& filepath, const std::string& jsonPath = "");
    // The global constants (cf_const::Init).
    static void Init();
};
