#include "engine/core/game_object.h"

#include "engine/core/kernel_detail.h"
#include "engine/log/log.h"

namespace engine {

GameObject::GameObject(std::string name, GameObject* parent) : name_(std::move(name)), parent_(parent) {
    activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->hooks_ = 0;
    t->awoken_ = true;
    components_.push_back(std::move(t));
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
    std::unique_ptr<GameObject> g(new GameObject(std::move(name), parent));
    GameObject* raw = g.get();
    if (parent) {
        parent->children_.push_back(std::move(g));
    } else {
        Scene& s = detail::Kernel::CreationScene();
        raw->scene_ = &s;
        s.roots_.push_back(std::move(g));
    }
    detail::Kernel::OnCreated(raw);
    return raw;
}

GameObject::~GameObject() {
    children_.clear();
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    detail::Kernel::RefreshActive(this);
}

bool GameObject::IsDestroying() const {
    for (const GameObject* g = this; g; g = g->parent_)
        if (g->destroyMarked_) return true;
    return false;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (detail::Kernel::Dying(this) || (parent && detail::Kernel::Dying(parent))) {
        LogError("SetParent: \"" + name_ + "\" cannot move into or out of an object being destroyed");
        return;
    }
    for (GameObject* g = parent; g; g = g->parent_) {
        if (g == this) {
            LogError("SetParent: \"" + name_ + "\" cannot become a child of its own descendant");
            return;
        }
    }
    Transform& t = transform();
    glm::vec3 wp = t.position();
    glm::quat wr = t.rotation();
    glm::vec3 ws = t.lossyScale();

    Scene* scene = detail::Kernel::SceneOfRoot(this);
    std::unique_ptr<GameObject> self = detail::Kernel::Detach(this);
    parent_ = parent;
    if (parent) {
        scene_ = nullptr;
        parent->children_.push_back(std::move(self));
    } else {
        scene_ = scene ? scene : &ActiveScene();
        scene_->roots_.push_back(std::move(self));
    }
    if (worldPositionStays) {
        t.SetPosition(wp);
        t.SetRotation(wr);
        glm::vec3 ps = parent ? parent->transform().lossyScale() : glm::vec3(1.0f);
        for (int i = 0; i < 3; ++i) ps[i] = ps[i] == 0.0f ? 1.0f : ps[i];
        t.SetLocalScale(ws / ps);
    }
    Ref<GameObject> alive(this);
    detail::Kernel::RefreshActive(this);
    if (alive) detail::Kernel::ParentChanged(this);
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : detail::Kernel::SceneOfRoot(this)->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : detail::Kernel::SceneOfRoot(this)->roots_;
    int from = siblingIndex();
    if (from < 0) return;
    int last = static_cast<int>(list.size()) - 1;
    int to = (index < 0 || index > last) ? last : index;
    if (to == from) return;
    auto self = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    detail::Kernel::OnAttached(raw);
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    t->gameObject_ = this;
    t->hooks_ = 0;
    t->awoken_ = true;
    components_[0] = std::move(t);
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_) {
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->name_ + "/" + p;
    return p;
}

}  // namespace engine
