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
//
// Typed reads take a T that engine::json::ReadValue reads (bool, numbers,
// text, lists of them) or that reads itself with a static
//   bool FromJson(const engine::json::Json& value, T& out)
// which matches member names without case and ignores unknown members:
//
//   std::optional<NotificationRow> row = DataCfg::LoadJson<NotificationRow>("cfbt_notification");
//   auto rows = DataCfg::LoadJson<NotificationRow>();  // list of "config/json/NotificationRow"
//
// A file that does not fit its T gives nothing and a log line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/type_name.h"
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
    // The JSON at jsonPath + filepath read into a T.
    template <class T>
    static std::optional<T> LoadJson(const std::string& filepath, const std::string& jsonPath = "") {
        std::optional<engine::json::Json> doc = LoadJson(filepath, jsonPath);
        if (!doc) return std::nullopt;
        T out{};
        if (Read(*doc, out)) return out;
        NotFit(filepath, jsonPath);
        return std::nullopt;
    }
    // The list of T in "config/json/" + T's class name (without namespaces).
    template <class T>
    static std::optional<std::vector<T>> LoadJson() {
        return LoadJson<std::vector<T>>(engine::ShortTypeName<T>());
    }

    // The global constants (cf_const::Init).
    static void Init();
    // Run when the player logs out; this loader keeps nothing of the
    // player's, so there is nothing to forget.
    static void ClearInfo();

private:
    template <class T>
    static bool Read(const engine::json::Json& value, T& out) {
        if constexpr (requires { T::FromJson(value, out); }) {
            return T::FromJson(value, out);
        } else if constexpr (engine::json::detail::IsVector<T>::value) {
            if (!value.is_array()) return false;
            T list;
            for (const auto& element : value) {
                typename T::value_type item{};
                if (!Read(element, item)) return false;
                list.push_back(std::move(item));
            }
            out = std::move(list);
            return true;
        } else {
            return engine::json::ReadValue(value, out);
        }
    }
    static void NotFit(const std::string& filepath, const std::string& jsonPath);
};
