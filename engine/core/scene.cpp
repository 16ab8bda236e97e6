#include "engine/core/scene.h"

#include <map>

#include "engine/core/game_object.h"
#include "engine/core/kernel_detail.h"
#include "engine/log/log.h"

namespace engine {
namespace {
std::map<std::string, SceneBuilder, std::less<>>& Registry() {
    static std::map<std::string, SceneBuilder, std::less<>> r;
    return r;
}

GameObject* FindActiveByName(GameObject* g, std::string_view name) {
    if (!g->activeInHierarchy()) return nullptr;
    if (g->name() == name) return g;
    for (size_t i = 0; i < g->childCount(); ++i)
        if (GameObject* f = FindActiveByName(g->child(i), name)) return f;
    return nullptr;
}

GameObject* FindInScene(const Scene& s, std::string_view nameOrPath) {
    if (nameOrPath.find('/') == std::string_view::npos) {
        for (size_t i = 0; i < s.rootCount(); ++i)
            if (GameObject* f = FindActiveByName(s.root(i), nameOrPath)) return f;
        return nullptr;
    }
    if (!nameOrPath.empty() && nameOrPath[0] == '/') nameOrPath.remove_prefix(1);
    size_t slash = nameOrPath.find('/');
    std::string_view first = nameOrPath.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : nameOrPath.substr(slash + 1);
    for (size_t i = 0; i < s.rootCount(); ++i) {
        GameObject* r = s.root(i);
        if (r->name() != first || !r->activeInHierarchy()) continue;
        GameObject* f = r->Find(rest);
        if (f && f->activeInHierarchy()) return f;
    }
    return nullptr;
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() = default;

SceneRegistration::SceneRegistration(std::string name, SceneBuilder builder) {
    Registry()[std::move(name)] = std::move(builder);
}

bool SceneRegistered(std::string_view name) { return Registry().count(name) > 0; }

namespace detail {
const SceneBuilder* FindSceneBuilder(std::string_view name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}
}  // namespace detail

size_t OpenSceneCount() { return detail::Kernel::OpenSceneCount(); }
Scene& OpenScene(size_t index) { return detail::Kernel::OpenScene(index); }

GameObject* FindObject(std::string_view nameOrPath) {
    for (size_t i = 0; i < OpenSceneCount(); ++i)
        if (GameObject* f = FindInScene(OpenScene(i), nameOrPath)) return f;
    return nullptr;
}

void DontDestroyOnLoad(GameObject* root) {
    if (!root) return;
    if (root->parent()) {
        LogWarning("DontDestroyOnLoad only works for root objects: \"" + root->Path() + "\"");
        return;
    }
    detail::Kernel::KeepOnLoad(root);
}

}  // namespace engine
