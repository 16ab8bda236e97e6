// What the start-up and the player manager use of the economy that its own
// issues have not built yet, each in its narrowest form: the store's
// initialisation, the ad reward boxes' daily
// refresh and the prop-shortage gift's reset. Each is an interface with
// the least behaviour, held by the engine's service slots; the module that
// builds the real one installs it from src/app/services.cpp:
//
//   engine::Service<IStoresMgr>::Install(std::make_shared<StoresMgr>());
//   engine::Service<IStoresMgr>::Get().Init([](bool ok) { ... });
#pragma once

#include <functional>

#include "engine/core/service.h"
#include "engine/log/log.h"

// The store manager of the common facade. Without a purchase service the
// initialisation fails: an error line, and callback is never called.
class IStoresMgr {
public:
    virtual ~IStoresMgr() = default;
    virtual void Init(std::function<void(bool)> /*callback*/) {
        engine::LogError("StoresMgr: no purchase service, the store is not initialised");
    }
};

class IAdRewardBoxManager {
public:
    virtual ~IAdRewardBoxManager() = default;
    // The daily refresh of the ad reward boxes.
    virtual void UpdateInfo() {}
};
