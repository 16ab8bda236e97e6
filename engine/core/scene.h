// Scenes: named, code-built sets of root objects. One scene is active;
// LoadScene replaces it (and every scene loaded additively) at the start of
// the next frame, destroying their objects except those marked
// DontDestroyOnLoad (they move to a scene of their own and survive every
// later load). An additive load builds the scene beside the open ones.
// Loads asked for in one frame are applied in order.
//
//   static engine::SceneRegistration mainScene("MainScene", [](engine::Scene&) {
//       engine::GameObject::Create("InitManager")->AddComponent<InitManager>();
//   });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class GameObject;
namespace detail {
class Kernel;
}

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    const std::string& name() const { return name_; }
    size_t rootCount() const { return roots_.size(); }
    GameObject* root(size_t i) const { return i < roots_.size() ? roots_[i].get() : nullptr; }

private:
    friend class GameObject;
    friend class detail::Kernel;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

class SceneRegistration {
public:
    SceneRegistration(std::string name, SceneBuilder builder);
};

enum class LoadSceneMode { Single, Additive };

bool SceneRegistered(std::string_view name);
// Unknown names are logged and ignored.
void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
// The same, with an operation done once the scene is built; none (logged)
// for an unknown name.
std::optional<AsyncOperation> LoadSceneAsync(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
Scene& ActiveScene();
// Every scene with objects, by index: the active one first, the additive
// ones in load order, then the scene of the kept roots last.
size_t OpenSceneCount();
Scene& OpenScene(size_t index);
// Only a root object can be kept; a child is kept with its root.
void DontDestroyOnLoad(GameObject* root);

// An active object by name, or by path from a scene root ("Canvas/Panel/OK"),
// in the active scene, then the additive ones, then among the kept ones.
GameObject* FindObject(std::string_view nameOrPath);

}  // namespace engine
