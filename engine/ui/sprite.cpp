#include "engine/ui/sprite.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/kernel.h"

namespace engine {
namespace {

std::unordered_map<std::string, std::shared_ptr<const Sprite>>& Registry() {
    static auto* r = new std::unordered_map<std::string, std::shared_ptr<const Sprite>>();
    static bool registered = (RegisterReset([] { r->clear(); }), true);
    (void)registered;
    return *r;
}

}  // namespace

std::shared_ptr<const Sprite> Sprite::Register(std::string name, int width, int height,
                                               std::shared_ptr<const std::string> png) {
    auto s = std::make_shared<Sprite>(Sprite{name, width, height, std::move(png)});
    Registry()[std::move(name)] = s;
    return s;
}

std::shared_ptr<const Sprite> Sprite::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(std::string(name));
    return it == r.end() ? nullptr : it->second;
}

int Sprite::ReleaseUnused(const std::function<bool(const std::string&)>& named) {
    auto& r = Registry();
    std::vector<std::string> unused;
    for (const auto& [name, sprite] : r)
        if (sprite.use_count() == 1 && !named(name)) unused.push_back(name);
    for (const std::string& name : unused) r.erase(name);
    return static_cast<int>(unused.size());
}

bool Sprite::PngSize(std::string_view d, int& width, int& height) {
    if (d.size() < 24 || d.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8) || d.substr(12, 4) != "IHDR")
        return false;
    auto be32 = [d](size_t at) {
        return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) |
               (uint32_t(uint8_t(d[at + 2])) << 8) | uint32_t(uint8_t(d[at + 3]));
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > (1u << 24) || h > (1u << 24)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace engine
