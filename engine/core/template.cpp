#include "engine/core/template.h"

#include <map>

#include "engine/core/game_object.h"
#include "engine/core/kernel_detail.h"
#include "engine/log/log.h"

namespace engine {
namespace {
std::map<std::string, Template, std::less<>>& Registry() {
    static std::map<std::string, Template, std::less<>> r;
    return r;
}
}  // namespace

Template::Template(std::string name, Builder builder)
    : impl_(std::make_shared<const Impl>(Impl{std::move(name), std::move(builder)})) {}

const std::string& Template::name() const {
    static const std::string empty;
    return impl_ ? impl_->name : empty;
}

Template Template::Find(std::string_view path) {
    auto it = Registry().find(path);
    return it == Registry().end() ? Template() : it->second;
}

TemplateRegistration::TemplateRegistration(std::string path, Template::Builder builder) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Registry()[std::move(path)] = Template(std::move(name), std::move(builder));
}

GameObject* Instantiate(const Template& tmpl, GameObject* parent) {
    if (!tmpl) {
        LogError("Instantiate: the template is empty");
        return nullptr;
    }
    detail::Kernel::BeginSuspend();
    GameObject* root = GameObject::Create(tmpl.name(), parent);
    Ref<GameObject> ref(root);
    try {
        if (tmpl.impl_->builder) tmpl.impl_->builder(*root);
    } catch (...) {
        if (GameObject* r = ref.get()) detail::Kernel::Detach(r);  // freed without hooks: none ran
        detail::Kernel::EndSuspend();
        throw;
    }
    detail::Kernel::EndSuspend();
    return ref.get();
}

GameObject* Instantiate(std::string_view registeredPath, GameObject* parent) {
    Template t = Template::Find(registeredPath);
    if (!t) {
        LogError("Instantiate: no template registered under \"" + std::string(registeredPath) + "\"");
        return nullptr;
    }
    return Instantiate(t, parent);
}

}  // namespace engine
