// What the screens use of the store manager and the gift pop-ups, which are
// not built yet: whether the player has bought no-ads (the account record
// the store writes), the store row of an index, and the gift pop-up. The
// owners install the real ones in App::InstallServices.
//
//   if (!engine::Service<IStoresMgr>::Get().AdFree()) ...
//   engine::Service<IGiftPop>::Get().pop(false, gift, storeIndex, false);
#pragma once

#include <memory>

#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/config/config_tables.h"
#include "src/data/db.h"

class IStoresMgr {
public:
    // The account's no-ads flag and the store table are the store's own
    // state: reading them is the real behaviour.
    static constexpr bool kQuietDefault = true;

    virtual ~IStoresMgr() = default;
    virtual bool AdFree() const { return DB::User && DB::User->AdFree(); }
    // The store row of an index; null when there is none.
    virtual std::shared_ptr<const Stores> GetStoreInfo(int storeIndex) const {
        auto table = ConfigManager::Instance().GetConfig<StoresConfig>();
        if (!table) return nullptr;
        auto it = table->Rows().find(storeIndex);
        return it == table->Rows().end() ? nullptr : it->second;
    }
};

// The gift pop-up of a store row.
class IGiftPop {
public:
    virtual ~IGiftPop() = default;
    // Opens the gift's dialog; isAutoPop: offered by the game, not asked for.
    virtual void pop(bool /*isAutoPop*/, int /*giftId*/, int /*storeIndex*/, bool /*isShowTime*/) {}
};
