// Built-in resources: read-only files the application ships in its package
// folder, plus the templates registered in code, found by resource path.
// The packer copies content/resources to {package}/resources, the default
// root.
//
//   using engine::bundle::AssetType;
//   auto words = engine::Resources::Load("WordsBlock", AssetType::Text);       // WordsBlock.txt
//   auto dialog = engine::Resources::Load("Prefabs/UI/Shop", AssetType::Template);
//   std::vector<engine::bundle::Asset> icons = engine::Resources::LoadAll("UI/Icons");
//
// A path names a file below the root without its kind suffix, by the file
// rule of the bundles (engine/bundle/asset_file.h): "UI/Icons/Coin" as a
// sprite is UI/Icons/Coin.sprite.json, "WordsBlock" as text is
// WordsBlock.txt (or .csv, .json). A template is the one registered under
// the path first, else a *.tree.json or *.template.json file. Should two
// files of a folder give one name and type (the packer refuses that), the
// first by file name counts.
//
// LoadAll(path) gives every resource at the path: the template registered
// under it, then each file it names (with its sub-assets: a sheet is
// followed by its sprites), then, when it names a folder, every file
// directly in that folder in file-name order, each with its sub-assets.
// Sub-folders are not walked, and templates registered below the path are
// not listed.
//
// UnloadUnusedAssets frees the loaded sprites and clips that nothing
// references any more: no source holds the clip, and no graphic or renderer
// material in an open scene (inactive objects included) names the sprite.
// Loading such an asset again brings it back.
//
// Paths are relative, in plain segments (engine/core/files.h): any other
// path is refused with a log line, so no caller's text reaches outside the
// root. A path with no resource gives nothing, quietly; a file that
// breaks its kind's rule gives nothing and a log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/bundle.h"

namespace engine {

class Resources {
public:
    // The folder the files are read from: the one set, else
    // {Application::packagePath()}/resources (empty without a package path).
    static std::string root();
    // An empty folder goes back to the default; tests point it at a fixture.
    static void SetRoot(std::string folder);

    static std::optional<bundle::Asset> Load(std::string_view path, bundle::AssetType type);
    static std::vector<bundle::Asset> LoadAll(std::string_view path);

    // The number of sprites and clips freed.
    static int UnloadUnusedAssets();
};

}  // namespace engine
