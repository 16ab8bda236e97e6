#include "src/ui/resource_path.h"

#include "engine/core/files.h"
#include "engine/log/log.h"

namespace ResourcePath {

std::optional<std::string> Join(std::string_view folder, std::string_view part) {
    if (!engine::IsPlainRelativePath(part)) {
        engine::LogError("Refused the resource name \"" + std::string(part) + "\" under " + std::string(folder) +
                         " (plain relative segments only)");
        return std::nullopt;
    }
    return std::string(folder) + std::string(part);
}

}  // namespace ResourcePath
