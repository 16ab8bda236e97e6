#include "src/core/singleton.h"

#include "src/core/logger.h"

namespace Orvel::Singleton::detail {

engine::GameObject* SingletonRoot() {
    if (engine::GameObject* root = engine::FindObject("SingletonRoot")) return root;
    engine::GameObject* root = engine::GameObject::Create("SingletonRoot");
    engine::DontDestroyOnLoad(root);
    return root;
}

void ReportDuplicate(const std::string& className) {
    engine::LogError("Singleton duplicated class:" + className);
}

void LogSetup(const std::string& typeName) {
    std::string dotted;
    for (size_t i = 0; i < typeName.size(); ++i) {
        if (typeName[i] == ':' && i + 1 < typeName.size() && typeName[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += typeName[i];
        }
    }
    Logs::Common()->Info("=====>[ " + dotted + " ] Setup");
}

}  // namespace Orvel::Singleton::detail
