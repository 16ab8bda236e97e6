// Fixtures the UI tests share: language files held in memory, and the
// common English keys the boxes use.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/service.h"
#include "src/ui/ui_services.h"

namespace uitest {

class MemoryLanguageSource final : public ILanguageSource {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, int> reads;

    std::optional<std::string> LoadText(const std::string& path) override {
        ++reads[path];
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
};

inline const char* kEnglishList = R"({"Default": {"index": 0, "name": "English", "describe": "English"}})";

// English only, with the keys given (a JSON object of entries).
inline std::shared_ptr<MemoryLanguageSource> InstallEnglish(const std::string& table) {
    auto source = std::make_shared<MemoryLanguageSource>();
    source->files["config/language/LanguageConfig"] = kEnglishList;
    source->files["config/language/English"] = table;
    engine::Service<ILanguageSource>::Install(source);
    return source;
}

inline const char* kBoxKeys = R"({
    "Language27": {"value": "OK"},
    "Language28": {"value": "No"},
    "Language50": {"value": "Yes"},
    "Language135": {"value": "No video is ready.\\nTry again later."},
    "Language202": {"value": "Kick member"}
})";

}  // namespace uitest
