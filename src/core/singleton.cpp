/*
 * Supplies the non-template helpers of the singleton templates: the shared root object and two log
 * messages.
 */
#include "src/core/singleton.h"

#include "src/core/logger.h"
#include "src/core/util_scene.h"

namespace Orvel::Singleton::detail {

engine::GameObject* SingletonRoot() {
    if (engine::GameObject* root = engine::FindObject("SingletonRoot")) return root;
    engine::GameObject* root = engine::GameObject::Create("SingletonRoot");
    // Otherwise loading another scene would destroy the root together with the components parented
    // under it.
    engine::DontDestroyOnLoad(root);
    return root;
}

void ReportDuplicate(const std::string& className) {
    engine::LogError("Singleton duplicated class:" + className);
}

void LogSetup(const std::string& typeName) {
    Logs::Common()->Info("=====>[ " + GUtils::detail::DottedTypeName(typeName) + " ] Setup");
}

}  // namespace Orvel::Singleton::detail
