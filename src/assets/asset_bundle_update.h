// What the patch download uses beside the bundle manager: the
// pooled progress record passed to the update events, the handler types,
// and the URL clean-up applied to bundle requests.
//
//   abm->OnOneUpdated += UpdateInfoHandler([](UpdateInfo* info) {
//       shown = info->totalSizeUpdated;   // copy: the record goes back to the pool
//   });
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/net/http_client.h"

namespace Orvel::AssetBundles {

// Progress of one update, handed to the update events. Records come from a
// process-wide pool: a subscriber copies what it needs and never keeps one.
class UpdateInfo {
public:
    std::string bundleName;
    uint32_t bundleSizeUpdated = 0;
    uint32_t bundleSize = 0;
    uint32_t totalSizeUpdated = 0;
    uint32_t totalSize = 0;
    int numBundleUpdated = 0;
    int numBundle = 0;

    // A record from the pool, or a new one when the pool is empty.
    static UpdateInfo* GetInfo();
    UpdateInfo* SetInfo(std::string bundleName, uint32_t bundleSizeUpdated, uint32_t bundleSize,
                        uint32_t totalSizeUpdated, uint32_t totalSize, int numBundleUpdated, int numBundle);
    void Recycle();

    // Records waiting in the pool.
    static size_t PooledCount();
};

using UpdateNeeded = engine::Delegate<void(uint32_t)>;
using UpdateInfoHandler = engine::Delegate<void(UpdateInfo*)>;

}  // namespace Orvel::AssetBundles
