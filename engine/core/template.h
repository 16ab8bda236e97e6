// Templates: the recipe of an object tree (a screen, a dialog, a cell). A
// template is a name plus a builder; Instantiate builds a fresh copy under
// a parent. While a builder runs, lifecycle hooks are held back; when the
// tree is complete, Awake and OnEnable run for every component in its
// active part, parents before children, components in the order added —
// so every hook sees its siblings and children already wired.
//
// Templates register under their resource path where they are defined:
//   static engine::TemplateRegistration dlg("Prefabs/UI/ShopDialog", BuildShopDialog);
// A field that holds a template is an engine::Template value.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

class Template {
public:
    using Builder = std::function<void(GameObject& root)>;

    Template() = default;
    Template(std::string name, Builder builder);

    // The template registered under path, or an empty one.
    static Template Find(std::string_view path);

    const std::string& name() const;
    explicit operator bool() const { return static_cast<bool>(impl_); }
    friend bool operator==(const Template& a, const Template& b) { return a.impl_ == b.impl_; }

private:
    friend GameObject* Instantiate(const Template&, GameObject*);
    struct Impl {
        std::string name;
        Builder builder;
    };
    std::shared_ptr<const Impl> impl_;
};

class TemplateRegistration {
public:
    // The template's name is the last part of the path.
    TemplateRegistration(std::string path, Template::Builder builder);
};

// Null (and logged) for an empty template. A builder's exception leaves
// nothing behind and reaches the caller.
GameObject* Instantiate(const Template& tmpl, GameObject* parent = nullptr);
GameObject* Instantiate(std::string_view registeredPath, GameObject* parent = nullptr);

}  // namespace engine
