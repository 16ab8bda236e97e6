// GameObject: a named node of the scene tree. It owns its children and its
// components; its first component is always its Transform. Game code holds
// objects it does not own as Ref<GameObject>.
//
//   auto* go = engine::GameObject::Create("Shelf", parent);
//   auto* view = go->AddComponent<ShelfView>();
//   engine::Destroy(go);   // marks; freed at the frame's deferred-destroy step
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;


class GameObject final : public Object {
public:
    // Created in the active scene, or under parent. Active by default.
    static GameObject* Create(std::string name = "GameObject", GameObject* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsDestroying() const;

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    GameObject* parent() const { return parent_; }
    // Moves this object under parent (null: a root of its scene). Keeps the
    // world position unless told otherwise. Refuses to make a cycle.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    int siblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }

    Scene* scene() const { return scene_; }

    Transform& transform() const { return *static_cast<Transform*>(components_[0].get()); }
    // Replaces the transform with a derived kind, keeping its local values.
    template <class T>
    T& UseTransform() {
        static_assert(std::is_base_of_v<Transform, T>);
        if (auto* t = dynamic_cast<T*>(&transform())) return *t;
        auto t = std::make_unique<T>();
        t->CopyFrom(transform());
        T& ref = *t;
        ReplaceTransform(std::move(t));
        return ref;
    }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    size_t componentCount() const { return components_.size(); }
    Component* component(size_t i) const { return i < components_.size() ? components_[i].get() : nullptr; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Self first, then ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (includeInactive || g->activeInHierarchy_)
                if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    // Self first, then descendants in hierarchy order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }

    // Relative path "a/b/c" below this object, inactive children included.
    GameObject* Find(std::string_view path) const;
    // Names from the scene root down, joined by '/'.
    std::string Path() const;

private:
    friend class detail::Kernel;
    friend class Scene;
    GameObject(std::string name, GameObject* parent);

    void Attach(std::unique_ptr<Component> c);
    void ReplaceTransform(std::unique_ptr<Transform> t);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->CollectInChildren(out, includeInactive);
    }

    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyMarked_ = false;
    bool dying_ = false;  // its destroy hooks are running; freed right after
    bool dontDestroyOnLoad_ = false;
    int layer_ = 0;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace engine
