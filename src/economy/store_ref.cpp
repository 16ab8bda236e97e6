/*
 * Builds two in-memory catalogues from the configuration tables and answers lookups on them.
 * Callbacks registered at static initialisation let ConfigManager run each Init and Clear.
 * StoreRef::Init creates one StoreInfo per store row, then attaches gifts and direct purchases to
 * those objects, so the store rows must come first. DirectPurchaseRef keeps the purchase table and
 * an index from trigger type and grade to purchase ids, which it resolves to rows on request.
 * StoreRef reads the tables directly, so neither catalogue needs the other to be built.
 */
#include "src/economy/store_ref.h"

#include <array>
#include <string_view>

#include "engine/device/device.h"
#include "engine/text/format.h"
#include "src/config/config_manager.h"
#include "src/core/logger.h"

namespace {

// These constants exist for their registration side effect. The lambdas ask for the instance when
// they run, not when they are registered.
const auto storeInit =
    ConfigManager::RegisterDataInit(100, "StoreRef.Init", [] { StoreRef::Instance().Init(); });
const auto storeClear = ConfigManager::RegisterIndexClear(100, [] { StoreRef::Instance().Clear(); });
const auto directInit =
    ConfigManager::RegisterDataInit(300, "DirectPurchaseRef.Init", [] { DirectPurchaseRef::Instance().Init(); });
const auto directClear = ConfigManager::RegisterIndexClear(300, [] { DirectPurchaseRef::Instance().Clear(); });

void Debug(std::string_view format, int value) {
    const std::array<Orvel::Logger::LogArg, 1> args{engine::text::detail::MakeArg(value)};
    Logs::Common()->LogOut(Orvel::Logger::LogLevel::Debug, format, args);
}

}  // namespace

// ---- StoreInfo ------------------------------------------------------------------

std::string StoreInfo::Name() const {
    if (Gift) return Gift->Name;
    if (DirectPurchase) return DirectPurchase->Name;
    return "";
}

std::string StoreInfo::Items() const {
    if (Gift) return Gift->Items;
    if (DirectPurchase) return DirectPurchase->Items;
    return "";
}

// Zero also stands for a row with neither gift nor direct purchase; the store cell hides its
// discount badge on zero.
int StoreInfo::Discount() const {
    if (Gift) return Gift->Discount;
    if (DirectPurchase) return DirectPurchase->Discount;
    return 0;
}

std::string StoreInfo::ProductId() const { return Stores ? Stores->GoogleProductId : std::string(); }

// ---- StoreRef ---------------------------------------------------------------------

std::string StoreRef::DollarPrice(float usDollor) {
    // The dollar sign is fixed while the digits follow the device's culture: 4.99 reads "$4,99"
    // where the decimal mark is a comma.
    return engine::text::FormatC(engine::Device::Current().CurrentCulture(), "${0:F}", static_cast<double>(usDollor));
}

std::shared_ptr<StoreInfo> StoreRef::Find(int storeId) { return Instance()[storeId]; }

void StoreRef::Init() {
    _dicStores.clear();
    _dicStoresByProductId.clear();
    ConfigManager& config = ConfigManager::Instance();
    if (auto stores = config.GetConfig<StoresConfig>()) {
        for (const auto& [id, row] : stores->Rows()) {
            // A rebuild replaces the objects instead of changing them. A caller still holding an
            // old StoreInfo keeps it alive but sees no later updates, and a price set on it is not
            // carried over.
            auto info = std::make_shared<StoreInfo>();
            info->Stores = row;
            info->Price = DollarPrice(row->UsDollor);
            _dicStores.insert_or_assign(id, info);
            // Both maps share one object, so a gift attached through the id map also appears in a
            // product-id lookup. If two rows name the same product, the later one answers by
            // product id while both stay reachable by store id.
            _dicStoresByProductId.insert_or_assign(row->GoogleProductId, info);
        }
    }
    if (auto gifts = config.GetConfig<GiftConfig>())
        for (const auto& [id, gift] : gifts->Rows()) SetStoreGift(gift->StoreId, gift);
    if (auto purchases = config.GetConfig<DirectPurchaseConfig>())
        for (const auto& [id, purchase] : purchases->Rows()) SetStoreDirectPurchase(purchase->StoreId, purchase);
}

void StoreRef::Clear() { _dicStores.clear(); }

std::shared_ptr<StoreInfo> StoreRef::operator[](int storeId) const {
    auto it = _dicStores.find(storeId);
    return it == _dicStores.end() ? nullptr : it->second;
}

std::shared_ptr<StoreInfo> StoreRef::operator[](const std::string& productId) const {
    auto it = _dicStoresByProductId.find(productId);
    return it == _dicStoresByProductId.end() ? nullptr : it->second;
}

// The first gift on a store row stays. With gifts 4 and 9 both on row 12, 4 is kept and the error
// names 4, the holder, not the rejected 9. A gift for an unknown store id is dropped without a log
// line.
void StoreRef::SetStoreGift(int storeId, std::shared_ptr<const ::Gift> gift) {
    std::shared_ptr<StoreInfo> info = (*this)[storeId];
    if (!info || !gift) return;
    if (info->Gift) {
        Logs::Common()->Error("storeInfo id:{0} is have giftId:{1}", storeId, info->Gift->Id);
        return;
    }
    info->Gift = std::move(gift);
}

// Follows the same first-come rule as SetStoreGift but fills a separate field, so one row can hold
// a gift and a direct purchase together.
void StoreRef::SetStoreDirectPurchase(int storeId, std::shared_ptr<const ::DirectPurchase> directPurchase) {
    std::shared_ptr<StoreInfo> info = (*this)[storeId];
    if (!info || !directPurchase) return;
    if (info->DirectPurchase) {
        Logs::Common()->Error("storeInfo id:{0} is have directId:{1}", storeId, info->DirectPurchase->Id);
        return;
    }
    info->DirectPurchase = std::move(directPurchase);
}

// ---- DirectPurchaseRef -----------------------------------------------------------

std::vector<std::shared_ptr<const ::DirectPurchase>> DirectPurchaseRef::GetDirectPurchasesByPropID(PropID id) {
    return Instance().GetDirectPurchasesByType(id == PropID::Back ? PropBackSpecial : PropHintSpecial);
}

void DirectPurchaseRef::Init() {
    ConfigManager& config = ConfigManager::Instance();
    // Stored before the stalls table is checked, so lookups by id and type work even without
    // stalls.
    _directPurchases = config.GetConfig<DirectPurchaseConfig>();
    _directPurchaseStallRef.clear();
    auto stalls = config.GetConfig<DirectPurchaseStallsConfig>();
    if (!stalls) return;
    for (const auto& [id, row] : stalls->Rows()) {
        auto byTrigger = _directPurchaseStallRef.find(row->TriggerType);
        // Looked up afresh for each row, because an insert into the ordered map can move its
        // elements. Changes go through value(), as the map's iterators give only const access to
        // second.
        if (byTrigger == _directPurchaseStallRef.end())
            byTrigger = _directPurchaseStallRef.insert({row->TriggerType, {}}).first;
        auto& byGrade = byTrigger.value();
        auto list = byGrade.find(row->Stalls);
        if (list == byGrade.end()) list = byGrade.insert({row->Stalls, {}}).first;
        // Rows with the same trigger and grade are joined in table order: ids 5, 6 and then 9 give
        // 5, 6, 9. Repeated ids are kept.
        list.value().insert(list.value().end(), row->DirectPurchaseIds.begin(), row->DirectPurchaseIds.end());
    }
}

// Until the next Init, id lookups return null, type queries come back empty and stall queries
// return nullopt.
void DirectPurchaseRef::Clear() {
    _directPurchases.reset();
    _directPurchaseStallRef.clear();
}

std::shared_ptr<const ::DirectPurchase> DirectPurchaseRef::operator[](int id) const {
    if (!_directPurchases) return nullptr;
    auto it = _directPurchases->Rows().find(id);
    return it == _directPurchases->Rows().end() ? nullptr : it->second;
}

// Scans the whole table on each call, so a caller in a loop should keep the result.
std::vector<std::shared_ptr<const ::DirectPurchase>> DirectPurchaseRef::GetDirectPurchasesByType(int type) const {
    std::vector<std::shared_ptr<const ::DirectPurchase>> out;
    if (!_directPurchases) return out;
    for (const auto& [id, row] : _directPurchases->Rows())
        if (row->PurchaseType == type) out.push_back(row);
    return out;
}

// nullopt means no stall is configured, while an empty list means none of the stall's ids has a
// row; ShowDirectItems hides the section for both.
std::optional<std::vector<std::shared_ptr<const ::DirectPurchase>>>
DirectPurchaseRef::GetStoreIdsInDirectPurchaseStalls(int triggerType, int grade) const {
    auto byTrigger = _directPurchaseStallRef.find(triggerType);
    if (byTrigger == _directPurchaseStallRef.end()) return std::nullopt;
    auto list = byTrigger->second.find(grade);
    if (list == byTrigger->second.end()) return std::nullopt;
    std::vector<std::shared_ptr<const ::DirectPurchase>> out;
    for (int id : list->second) {
        // An id without a row is logged and skipped, so the result can be shorter than the stall:
        // 5, 6 with no row 5 returns just row 6.
        if (auto row = (*this)[id])
            out.push_back(std::move(row));
        else
            Debug(" directPurchaseId {0} not have purchase", id);
    }
    return out;
}

// An unknown id, or a table not yet loaded, counts as not being of this kind; the battle-pass test
// below behaves alike.
bool DirectPurchaseRef::IsAdsDirectPurchase(int id) const {
    auto row = (*this)[id];
    return row && row->PurchaseType == Ads;
}

bool DirectPurchaseRef::IsBattleDirectPurchase(int id) const {
    auto row = (*this)[id];
    return row && row->PurchaseType == BattleToken;
}
