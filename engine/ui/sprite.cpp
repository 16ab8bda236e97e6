#include "engine/ui/sprite.h"

#include <unordered_map>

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

}  // namespace engine
