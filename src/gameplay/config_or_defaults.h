// A constant class as the game manager's rules read it: the loaded one, or
// its defaults when the configuration did not give it.
//
//   int n = ConstOrDefaults<LevelDataConst>()->BackPropReturnProductCount;
#pragma once

#include <memory>

#include "src/config/config_manager.h"

namespace Orvel::Tessarine::GamePlay {

template <class C>
std::shared_ptr<const C> ConstOrDefaults() {
    std::shared_ptr<const C> loaded = ConfigManager::Instance().GetConfig<C>();
    return loaded ? loaded : std::make_shared<const C>();
}

}  // namespace Orvel::Tessarine::GamePlay
