#include "src/core/util_file.h"

#include <filesystem>

#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/device/device.h"
#include "engine/log/log.h"

namespace Util::File {

namespace fs = std::filesystem;

std::string GetPath(const std::string& name) {
    if (!engine::IsPlainRelativePath(name)) {
        engine::LogError("Util.File: refused the file name \"" + name + "\" (plain relative segments only)");
        return {};
    }
    return engine::Application::persistentDataPath() + "/" + engine::Device::Current().AppVersion() + "/" + name;
}

bool IsExistsByLoc(const std::string& name) {
    const std::string path = GetPath(name);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::optional<std::string> ReadLocalText(const std::string& name) {
    const std::string path = GetPath(name);
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return std::nullopt;
    std::optional<std::string> text = engine::ReadWholeFile(path);
    if (!text) engine::LogError("Util.File: " + path + " cannot be read");
    return text;
}

void WriteLocalText(const std::string&, const std::string&) {}

void WriteFile(const std::string& name, const std::string& text) {
    const std::string path = GetPath(name);
    if (path.empty()) return;
    if (!engine::WriteFileReplacing(path, text)) engine::LogError("Util.File: " + path + " cannot be written");
}

}  // namespace Util::File
