// Named object layers (0..31): a number on every GameObject plus one table
// of names, used by ray-cast masks and cameras. The engine names a few;
// a game adds its own project layers once, where they are defined, and
// those stay named across ResetToDefaults:
//   static const int shelf = engine::Layers::DefineDefault(8, "Shelf");
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // Empty for an unnamed layer.
    static std::string LayerToName(int layer);
    static void Define(int layer, std::string name);
    // Names the layer now and in the defaults every ResetToDefaults puts
    // back; returns the layer (-1, nothing named, when it is out of range).
    static int DefineDefault(int layer, std::string name);
    // Mask of the named layers; unknown names are skipped.
    static unsigned GetMask(std::initializer_list<std::string_view> names);
    static void ResetToDefaults();
};

}  // namespace engine
