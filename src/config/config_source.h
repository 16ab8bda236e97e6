// Where configuration text comes from. The loaders ask one ConfigSource for
// the text asset at a configuration path ("config/tables/Gift": bundle
// "config/tables", asset "Gift"); the game reads the bundles
// (bundle_config_source.h), the folder source reads the content folder the
// bundles are packed from, and tests use the in-memory source.
//
//   ConfigSource::SetCurrent(std::make_shared<FolderConfigSource>("content/bundles"));
//   std::string path = ResolveConfigPath("config/tables/Gift");   // the segment's file, checked
//   auto text = ConfigSource::Current().Text(path);
//
// Paths are configuration data, and segment rules are downloaded: a source
// reads only well-formed relative paths (no "..", ".", empty parts,
// backslashes or leading "/"), and ResolveConfigPath accepts a replacement
// only when it names an existing configuration asset.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/routine.h"

namespace Orvel::CSVConfig {

class MemoryConfigSource;

class ConfigSource {
public:
    using DefaultService = MemoryConfigSource;
    using TextResult = std::shared_ptr<std::optional<std::string>>;

    virtual ~ConfigSource() = default;

    // The text of the asset at path, or nothing when there is none.
    virtual std::optional<std::string> Text(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;

    // The asynchronous form: fills *out and ends on a later frame, as asset
    // loads from bundles do. The default reads Text and waits one frame.
    virtual engine::Routine LoadText(std::string path, TextResult out);

    // The source every loader reads; an empty in-memory one until set. The
    // harness's reset puts that back.
    static ConfigSource& Current();
    static std::shared_ptr<ConfigSource> CurrentShared();
    static void SetCurrent(std::shared_ptr<ConfigSource> source);
};

// Texts by path, set by the caller.
class MemoryConfigSource final : public ConfigSource {
public:
    void Set(const std::string& path, std::string text) { texts_[path] = std::move(text); }
    void Remove(const std::string& path) { texts_.erase(path); }

    std::optional<std::string> Text(const std::string& path) override;
    bool Exists(const std::string& path) override { return texts_.count(path) != 0; }

private:
    std::map<std::string, std::string> texts_;
};

// The packer's content folder: the asset "config/tables/Gift" is the file
// config/tables/Gift.txt, .csv or .json (tried in that order) under root.
class FolderConfigSource final : public ConfigSource {
public:
    explicit FolderConfigSource(std::filesystem::path root) : root_(std::move(root)) {}

    std::optional<std::string> Text(const std::string& path) override;
    bool Exists(const std::string& path) override;

private:
    std::optional<std::filesystem::path> FileOf(const std::string& path) const;

    std::filesystem::path root_;
};

// Splits a configuration path at its last "/": false for blank text and for
// text whose last "/" is missing or the first character.
bool SplitConfigPath(std::string_view path, std::string_view& bundle, std::string_view& asset);

// The engine's plain relative path rule (engine/core/files.h).
bool IsSafeConfigPath(std::string_view path);

// The file to read for path: the matched segment rule's replacement when it
// is a safe path under "config/" that the current source holds; otherwise
// (with a log line for a refused replacement) path itself.
std::string ResolveConfigPath(const std::string& path);

}  // namespace Orvel::CSVConfig
