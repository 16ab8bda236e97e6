/*
 * Finds and reads configuration text by path and decides which path a segment may put in place of
 * the requested one. The current source is held by the engine's service holder; loaders first pass
 * a path through ResolveConfigPath and then ask the source for the text. The in-memory source
 * looks the path up in a map, while the folder source checks and splits it and tries file
 * extensions. A missing asset is reported as an empty optional, not as an error.
 */
#include "src/config/config_source.h"

#include <system_error>

#include "engine/core/files.h"
#include "engine/core/service.h"
#include "src/assets/asset_bundle_utils.h"
#include "src/config/user_label.h"
#include "src/core/logger.h"

namespace Orvel::CSVConfig {

// The path is taken by value so that it stays valid in the routine's own frame. A source with real
// asynchronous loads overrides this.
engine::Routine ConfigSource::LoadText(std::string path, TextResult out) {
    *out = Text(path);
    // The text is already in place before this wait; waiting anyway makes callers meet the same
    // timing as with a bundle load.
    co_await engine::NextFrame{};
}

ConfigSource& ConfigSource::Current() { return engine::Service<ConfigSource>::Get(); }

// For callers that keep the source across frames, where a plain reference could outlive a
// SetCurrent.
std::shared_ptr<ConfigSource> ConfigSource::CurrentShared() { return engine::Service<ConfigSource>::Shared(); }

void ConfigSource::SetCurrent(std::shared_ptr<ConfigSource> source) {
    engine::Service<ConfigSource>::Install(std::move(source));
}

std::optional<std::string> MemoryConfigSource::Text(const std::string& path) {
    auto it = texts_.find(path);
    if (it == texts_.end()) return std::nullopt;
    return it->second;
}

// Text and Exists both go through here, so they agree on which file stands for a path. The path is
// checked before it is joined to the root, which keeps ".." parts from leading out of the folder.
std::optional<std::filesystem::path> FolderConfigSource::FileOf(const std::string& path) const {
    std::string_view bundle, asset;
    if (!IsSafeConfigPath(path) || !SplitConfigPath(path, bundle, asset)) return std::nullopt;
    std::filesystem::path dir = root_ / std::filesystem::path(std::string(bundle));
    for (const char* ext : {".txt", ".csv", ".json"}) {
        // The extension is appended rather than substituted, so an asset name with a dot keeps it:
        // "Gift.v2" becomes "Gift.v2.txt".
        std::filesystem::path file = dir / (std::string(asset) + ext);
        // With an error code the file test does not throw; a failed test counts as no file and the
        // next extension is tried.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::optional<std::string> FolderConfigSource::Text(const std::string& path) {
    std::optional<std::filesystem::path> file = FileOf(path);
    if (!file) return std::nullopt;
    return engine::ReadWholeFile(*file);
}

bool FolderConfigSource::Exists(const std::string& path) { return FileOf(path).has_value(); }

bool SplitConfigPath(std::string_view path, std::string_view& bundle, std::string_view& asset) {
    return AssetBundles::AssetBundleUtils::SplitAssetPath(path, bundle, asset);
}

bool IsSafeConfigPath(std::string_view path) { return engine::IsPlainRelativePath(path); }

// Returning path itself means no replacement, and LoadConfig relies on that equality to decide
// whether to merge. The original is returned without an existence check, so a missing one shows up
// later as empty text.
std::string ResolveConfigPath(const std::string& path) {
    std::string replaced = Orvel::UserLabel::UserLabelManager::Instance().GetReplacement(path);
    if (replaced == path) return path;
    const char* reason = nullptr;
    // rfind with position 0 tests for the prefix. For "config/tables/Gift", the replacement
    // "textures/Gift" fails here, while "config/tables/GiftB" goes on to the existence check. The
    // form is tested first, so the source is not asked about a malformed path.
    if (!IsSafeConfigPath(replaced) || replaced.rfind("config/", 0) != 0) {
        reason = "not a configuration path";
    } else if (!ConfigSource::Current().Exists(replaced)) {
        reason = "no such configuration asset";
    }
    if (reason) {
        Logs::Common()->Error("Segment replacement \"{0}\" of \"{1}\" refused ({2}); the original is used", replaced,
                              path, reason);
        return path;
    }
    return replaced;
}

}  // namespace Orvel::CSVConfig
