// How a content file becomes an asset: the one file convention the bundle
// packer and the built-in resources share.
//
//   *.tree.json      template from a node tree
//   *.template.json  {"template": "<registered path>"}
//   *.sprite.json    {"width", "height", "sprites": [{"name", "width", "height"}]}:
//                    a sprite, its sheet's sprites as sub-assets
//   *.clip.json      {"length": seconds}: an audio clip
//   *.png            a sprite with its pixels (size from the PNG header); a tEXt
//                    chunk "sprite" before the pixels may give its slicing
//                    border and its sheet's sprites, which share its pixels:
//                    {"border": [l, b, r, t], "sprites": [{"name", "x", "y",
//                    "width", "height", "border"}]} (x, y from the top-left)
//   *.wav *.ogg      an audio clip with its sound (length from the header)
//   *.txt *.csv *.json  text
//   anything else    bytes
//
// The asset is named by the file name without that suffix ("Coin.sprite.json"
// is the sprite "Coin", "words.txt" the text "words", "a.b.txt" the text
// "a.b"). Suffixes are matched without case.
//
//   engine::bundle::AssetFileKind k = engine::bundle::ClassifyAssetFile("Coin.sprite.json");
//   engine::bundle::AssetFile f;
//   if (!engine::bundle::ReadAssetFile(path, bytes, f, error)) report(error);
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/bundle/bundle.h"
#include "engine/bundle/node_tree.h"

namespace engine::bundle {

struct AssetFileKind {
    std::string name;  // empty when the file name leaves none ("x.txt" gives "x", ".txt" nothing)
    AssetType type = AssetType::Bytes;
    bool nodeTree = false;
};

// From the file name alone.
AssetFileKind ClassifyAssetFile(std::string_view fileName);

struct AssetFile {
    // Name, type and, for sprites and clips, sizes, length and sub-assets;
    // no entry.
    AssetInfo info;
    std::shared_ptr<const NodeTree> tree;  // *.tree.json
    std::string templatePath;              // *.template.json
    bool withData = false;                 // *.png, *.wav, *.ogg: the asset keeps the file's bytes
};

// Classifies the file and checks its contents against its kind; false with
// a reason (naming the file) in error. Text and bytes are not looked into.
bool ReadAssetFile(const std::filesystem::path& file, std::string_view data, AssetFile& out, std::string& error);

// A loaded sprite or clip that carries its bytes is registered by name
// (engine::Sprite, engine::AudioClip), so images and sources naming it draw
// and sound it; anything else is left alone.
void RegisterMedia(const Asset& asset);

}  // namespace engine::bundle
