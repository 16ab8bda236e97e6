#include "src/core/util_file.h"

#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/device/device.h"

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
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        engine::LogError("Util.File: " + path + " cannot be read");
        return std::nullopt;
    }
    return text;
}

void WriteLocalText(const std::string&, const std::string&) {}

void WriteFile(const std::string& name, const std::string& text) {
    const std::string path = GetPath(name);
    if (path.empty()) return;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    bool ok = false;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        ok = out && out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.flush();
    }
    if (ok) {
        fs::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(tmp, ec);
        engine::LogError("Util.File: " + path + " cannot be written");
    }
}

}  // namespace Util::File
