// The entry functions of the fuzz targets. The libFuzzer programs in this
// folder call them; tests/engine/bundle replays the checked-in corpora
// through the same functions in the ordinary test build.
//
//   bool ok = fuzzentry::NodeTree(data, size);   // false: a property broke
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/bundle/bundle.h"
#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"

namespace fuzzentry {

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Reads a node tree; a well-formed one is built once (every reader runs on
// the fuzzed fields) and destroyed again.
inline bool NodeTree(const uint8_t* data, size_t size) {
    std::string error;
    auto tree = engine::ReadNodeTree(Text(data, size), "Fuzz", error);
    if (!tree) return !error.empty();
    engine::GameObject* copy = engine::Instantiate(engine::NodeTreeTemplate(tree));
    if (!copy || copy->name() != "Fuzz") return false;
    engine::DestroyImmediate(copy);
    return true;
}

// Reads a manifest; a well-formed one must read back the same after it is
// written.
inline bool BundleManifest(const uint8_t* data, size_t size) {
    engine::bundle::Manifest m;
    std::string error;
    if (!engine::bundle::ReadManifest(Text(data, size), m, error)) return !error.empty();
    const std::string written = engine::bundle::WriteManifest(m);
    engine::bundle::Manifest again;
    return engine::bundle::ReadManifest(written, again, error) && engine::bundle::WriteManifest(again) == written;
}

}  // namespace fuzzentry
