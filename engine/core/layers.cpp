#include "engine/core/layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, 32> Defaults() {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
}

// The engine's names plus the project's; made on first use, so project
// layers defined from static initialisers are never lost.
std::array<std::string, 32>& DefaultNames() {
    static std::array<std::string, 32> n = Defaults();
    return n;
}

std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> n = DefaultNames();
    return n;
}
}  // namespace

void Layers::ResetToDefaults() {
    Names() = DefaultNames();
}

int Layers::DefineDefault(int layer, std::string name) {
    if (layer < 0 || layer >= 32) return -1;
    DefaultNames()[static_cast<size_t>(layer)] = name;
    Names()[static_cast<size_t>(layer)] = std::move(name);
    return layer;
}

int Layers::NameToLayer(std::string_view name) {
    auto& n = Names();
    for (int i = 0; i < 32; ++i)
        if (!n[static_cast<size_t>(i)].empty() && n[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return Names()[static_cast<size_t>(layer)];
}

void Layers::Define(int layer, std::string name) {
    if (layer < 0 || layer >= 32) return;
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

unsigned Layers::GetMask(std::initializer_list<std::string_view> names) {
    unsigned mask = 0;
    for (auto nm : names) {
        int l = NameToLayer(nm);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

}  // namespace engine
