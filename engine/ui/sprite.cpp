#include "engine/ui/sprite.h"

#include <algorithm>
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

// By a hash of the bytes; equal hashes are told apart by the bytes.
std::unordered_multimap<size_t, std::weak_ptr<const std::string>>& Interned() {
    static auto* m = new std::unordered_multimap<size_t, std::weak_ptr<const std::string>>();
    return *m;
}

}  // namespace

Rect Sprite::uv() const {
    if (sheetWidth <= 0 || sheetHeight <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(sheetWidth), h = static_cast<float>(sheetHeight);
    return {x / w, (sheetHeight - y - height) / h, width / w, height / h};
}

std::shared_ptr<const Sprite> Sprite::Register(std::string name, int width, int height,
                                               std::shared_ptr<const std::string> png) {
    Sprite s;
    s.name = std::move(name);
    s.width = width;
    s.height = height;
    s.png = std::move(png);
    return Register(std::move(s));
}

std::shared_ptr<const Sprite> Sprite::Register(Sprite s) {
    if (s.sheetWidth <= 0 || s.sheetHeight <= 0) {
        s.sheetWidth = s.width;
        s.sheetHeight = s.height;
    }
    s.width = std::clamp(s.width, 0, s.sheetWidth);
    s.height = std::clamp(s.height, 0, s.sheetHeight);
    s.x = std::clamp(s.x, 0, s.sheetWidth - s.width);
    s.y = std::clamp(s.y, 0, s.sheetHeight - s.height);
    auto shared = std::make_shared<Sprite>(std::move(s));
    Registry()[shared->name] = shared;
    return shared;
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

std::shared_ptr<const std::string> Sprite::Intern(std::string bytes) {
    auto& m = Interned();
    const size_t key = std::hash<std::string>()(bytes);
    auto [from, to] = m.equal_range(key);
    for (auto it = from; it != to;) {
        if (auto held = it->second.lock()) {
            if (*held == bytes) return held;
            ++it;
        } else {
            it = m.erase(it);
        }
    }
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    m.emplace(key, shared);
    return shared;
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
