#include "src/core/util_scene.h"

#include <cstdint>

#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/text/number.h"
#include "src/core/util_text.h"

namespace GUtils {

engine::GameObject* GetDontDestroyObject(const std::string& goName) {
    engine::GameObject* go = engine::FindObject(goName);
    if (!go) go = engine::GameObject::Create(goName);
    engine::DontDestroyOnLoad(go);
    return go;
}

std::string detail::DottedTypeName(const std::string& typeName) {
    std::string dotted;
    for (size_t i = 0; i < typeName.size(); ++i) {
        if (typeName[i] == ':' && i + 1 < typeName.size() && typeName[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += typeName[i];
        }
    }
    return dotted;
}

std::vector<int> strSplit2Int(std::string_view str, char c) {
    std::vector<std::string_view> parts = util_detail::Split(str, c);
    std::vector<int> out(parts.size(), 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        int32_t v = 0;
        if (!engine::text::TryParseInt(parts[i], v)) {
            engine::LogError("[strSplit2Int] invalid str:" + std::string(str));
            break;
        }
        out[i] = v;
    }
    return out;
}

}  // namespace GUtils
