// Named object layers (0..31): a number on every GameObject plus one table
// of names, used by ray-cast masks and cameras.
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
    // Mask of the named layers; unknown names are skipped.
    static unsigned GetMask(std::initializer_list<std::string_view> names);
    static void ResetToDefaults();
};

}  // namespace engine
