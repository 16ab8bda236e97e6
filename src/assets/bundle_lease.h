// BundleLease: one counted reference of an asset bundle that gives itself
// back to the bundle manager when the lease goes. Handles keep one instead
// of counting by hand; a reference whose cache entry was dropped meanwhile
// (everything was unloaded) is gone already and is not given back again.
//
//   auto text = abm->LoadAsset<AssetType::Text>("ui/tips", "Tip1");   // takes a reference
//   BundleLease lease = abm->Lease("ui/tips");                         // now the lease holds it
//   lease.Reset();                                                     // given back
//
// Move-only. Nothing here needs the manager, so holders build without it.
#pragma once

#include <memory>

namespace Orvel::AssetBundles {

class AssetBundleManager;

class BundleLease {
public:
    BundleLease() = default;
    BundleLease(BundleLease&&) = default;
    BundleLease& operator=(BundleLease&&) = default;
    BundleLease(const BundleLease&) = delete;
    BundleLease& operator=(const BundleLease&) = delete;

    // Holds a reference (which may have stopped counting: see the manager).
    explicit operator bool() const { return static_cast<bool>(_held); }
    void Reset() { _held.reset(); }

private:
    friend class AssetBundleManager;
    struct Held;
    std::shared_ptr<const Held> _held;  // its deleter gives the reference back
};

}  // namespace Orvel::AssetBundles
