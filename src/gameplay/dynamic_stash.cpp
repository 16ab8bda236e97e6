/*
 * Hands a shelf its next product by weighing the kinds a stage can offer against what is on the
 * board now. PopProduct leads to GetWillPopProduct, where GetPopProductType reads the band of the
 * remaining share, takes a census of the board into _nowProducts and draws a kind; the pop method
 * of that kind then searches the id pools or the cache. Those methods read the same census, so the
 * choice of kind has to come first. A new group puts two products into _productsCache and hands
 * out the third, and later pops draw the cache down. The row behind the weights can be replaced in
 * mid-stage through the shared subscription.
 */
#include "src/gameplay/dynamic_stash.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/service.h"
#include "src/config/config_manager.h"
#include "src/core/util_list.h"
#include "src/economy/product_unlock_manager.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/level.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

using ChangeLevelEvent = DynamicDifficultyManager::ChangeLevelEvent;

// The class-wide subscription to the difficulty change and the stash that
// holds it.
struct Listening {
    Orvel::EventSystem::EventSubscriber subscriber;
    // Compared with this and not dereferenced, so it tells a stash whether the subscription is
    // still its own.
    DynamicStash* owner = nullptr;
};

Listening& TheListening() {
    static engine::ResetSlot<Listening> listening;
    return *listening;
}

bool Holds(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

// ---- ProductIdCounter ----

void ProductIdCounter::Clear() {
    // _stamp and _index stay as they are: raising the generation makes each old stamp stale at
    // once, so the cost does not grow with the largest id seen.
    _entries.clear();
    _otherIndex.clear();
    // After a wrap to 0 the unused slots, stamped 0, would read as counted, and old stamps could
    // match again. Zeroing the stamps and restarting at 1 keeps 0 free to mean "not counted".
    if (++_generation == 0) {
        std::fill(_stamp.begin(), _stamp.end(), 0u);
        _generation = 1;
    }
}

int ProductIdCounter::OtherIndexOf(int id) const {
    auto it = _otherIndex.find(id);
    return it == _otherIndex.end() ? -1 : static_cast<int>(it->second);
}

// A known id raises its entry's count; a new one is appended and its position recorded. Entries
// leave only through Clear, so recorded positions stay valid between clears.
void ProductIdCounter::Add(int id) {
    const int at = IndexOf(id);
    if (at >= 0) {
        ++_entries[static_cast<size_t>(at)].second;
        return;
    }
    const uint32_t index = static_cast<uint32_t>(_entries.size());
    _entries.emplace_back(id, 1);
    if (id >= 0 && id < kDirectIds) {
        const size_t i = static_cast<size_t>(id);
        if (i >= _stamp.size()) {
            // The new slots get stamp 0, which no generation in use equals, so the ids skipped
            // over still read as not counted.
            _stamp.resize(i + 1, 0u);
            _index.resize(i + 1, 0u);
        }
        _stamp[i] = _generation;
        _index[i] = index;
    } else {
        _otherIndex.emplace(id, index);
    }
}

int ProductIdCounter::CountOf(int id) const {
    const int at = IndexOf(id);
    return at < 0 ? 0 : _entries[static_cast<size_t>(at)].second;
}

// ---- DynamicStash ----

std::shared_ptr<DynamicStash> DynamicStash::Create(std::shared_ptr<const ::LevelData> levelData,
                                                   std::shared_ptr<const ::DifficultyLevel> difficultyLevel,
                                                   int stageIndex) {
    if (!levelData || !difficultyLevel || levelData->TotalProductCount <= 0) {
        GameLog()->Error(
            "DynamicStash: stage {0} cannot have a dynamic stash (LevelData {1}, {2} product groups, "
            "difficulty row {3})",
            stageIndex, levelData ? levelData->Id : 0, levelData ? levelData->TotalProductCount : 0,
            difficultyLevel ? difficultyLevel->Id : 0);
        return nullptr;
    }
    return std::make_shared<DynamicStash>(std::move(levelData), std::move(difficultyLevel), stageIndex);
}

DynamicStash::DynamicStash(std::shared_ptr<const ::LevelData> levelData,
                           std::shared_ptr<const ::DifficultyLevel> difficultyLevel, int stageIndex)
    : _stageIndex(stageIndex) {
    Listening& listening = TheListening();
    // The earlier stash's handler is dropped before this one subscribes, so one change event
    // reaches one stash.
    listening.subscriber.Dispose();
    listening.owner = nullptr;

    _difficultyLevel = std::move(difficultyLevel);
    _productConfigs = ConfigManager::Instance().GetConfig<ProductDataConfig>();
    // Without a row each weight is 0, so GetPopProductType ends at PopCache and no group is made
    // until a change event brings a row.
    if (_difficultyLevel) {
        GameLog()->Info("_difficultyId {0} ", _difficultyLevel->Id);
        GameLog()->Info("_difficultyLevel {0} ", _difficultyLevel->LevelIndex);
    } else {
        GameLog()->Error("DynamicStash of stage {0} has no difficulty row: it offers nothing new", stageIndex);
    }

    _createProductCount = 0;
    // Counts groups of three, not single products; Count() multiplies by 3.
    _createProductMax = levelData ? std::max(levelData->TotalProductCount, 0) : 0;
    _initPopTypeTimes = NewPopTypeTimesDictionary();
    _popTypeTimes = NewPopTypeTimesDictionary();
    _randomPopTypeDictionary.reserve(3);
    randomDictionary.reserve(3);
    if (levelData) BuildPools(*levelData);

    std::shared_ptr<const LevelDataConst> constants = ConfigManager::Instance().GetConfig<LevelDataConst>();
    // With a coefficient of 0 the real weight of a kind is just its share of the base weights.
    _popTypeFluctuationCoefficient = constants ? constants->PopProductFluctuationCoefficient : 0.0f;

    // The handler captures a bare this, which is why the destructor has to dispose of the
    // subscription while this stash still owns it.
    listening.subscriber.Subscribe<ChangeLevelEvent>([this](ChangeLevelEvent* e) { OnChangeLevelEvent(e); });
    listening.owner = this;
}

DynamicStash::~DynamicStash() {
    // No event may reach a stash that is gone.
    Listening& listening = TheListening();
    // A newer stash may have taken the subscription over already; disposing of it here would cut
    // that stash off from the events.
    if (listening.owner != this) return;
    listening.subscriber.Dispose();
    listening.owner = nullptr;
}

void DynamicStash::BuildPools(const ::LevelData& levelData) {
    ProductUnlockManager& unlock = ProductUnlockManager::Instance();
    // The pools are filled in this order because AddPoolFromSets compares each id with the pools
    // before its own.
    _productCreateIds[0] = unlock.CheckProductIdsUnlock(levelData.DynamicProducts);
    AddPoolFromSets(levelData.DynamicProductSets, 1);
    AddPoolFromSets(levelData.SupplementProductSets, 2);
}

// Collects the unlocked ids of the sets, leaving out ids that an earlier pool holds, so an id
// belongs to the first pool that lists it. Repeats within one pool are kept: an id in two sets of
// the pool stands in it twice and is likelier to lead after a shuffle. Unknown set ids are
// skipped.
void DynamicStash::AddPoolFromSets(const IntList& setIds, int pool) {
    std::shared_ptr<const ProductSetConfig> sets = ConfigManager::Instance().GetConfig<ProductSetConfig>();
    std::vector<int>& out = _productCreateIds[static_cast<size_t>(pool)];
    out.clear();
    if (!sets) return;
    for (int setId : setIds) {
        std::shared_ptr<const ::ProductSet> set = sets->GetRowData(setId);
        if (!set) continue;
        for (int id : ProductUnlockManager::Instance().CheckProductIdsUnlock(set->Products)) {
            bool earlier = false;
            for (int p = 0; p < pool && !earlier; ++p) earlier = Holds(_productCreateIds[static_cast<size_t>(p)], id);
            if (!earlier) out.push_back(id);
        }
    }
}

DynamicStash::TypeCounts DynamicStash::NewPopTypeTimesDictionary() { return TypeCounts{0, 0, 0, 0}; }

int DynamicStash::PopTypeTimes(PopProductType type, bool initial) const {
    return (initial ? _initPopTypeTimes : _popTypeTimes)[static_cast<size_t>(type)];
}

// ---- stash operations ----

int DynamicStash::Count() const { return 3 * (_createProductMax - _createProductCount) + _cachedCount; }

// Lists the cached products, not the groups still to be made. The result is a member buffer that
// the next call rebuilds, so a caller must not hold on to it across calls.
std::vector<Product*>& DynamicStash::AllProducts() {
    _allProducts.clear();
    for (const auto& [id, list] : _productsCache) _allProducts.insert(_allProducts.end(), list.begin(), list.end());
    return _allProducts;
}

// Files the product under its current id. Pops leave an emptied list in the map, so a key alone
// does not prove that a product is there; the lookups test for empty lists too.
void DynamicStash::AddProduct(Product* product) {
    if (!product) return;
    auto it = _productsCache.find(product->ID());
    if (it == _productsCache.end()) it = _productsCache.emplace(product->ID(), std::vector<Product*>()).first;
    it.value().push_back(product);
    ++_cachedCount;
}

// Files the cached products again under the ids they have now, which matters once a product's id
// has changed. They are copied out first because AddProduct writes to the map being read.
void DynamicStash::UpdateProducts() {
    _productsListCache.clear();
    for (const auto& [id, list] : _productsCache)
        _productsListCache.insert(_productsListCache.end(), list.begin(), list.end());
    _productsCache.clear();
    // AddProduct counts each product again, so the count must start from 0.
    _cachedCount = 0;
    for (Product* p : _productsListCache) AddProduct(p);
    _productsListCache.clear();
}

bool DynamicStash::PopProductsWithId(int productId, int count, std::vector<Product*>& receiver) {
    auto it = _productsCache.find(productId);
    if (it == _productsCache.end()) return false;
    std::vector<Product*>& list = it.value();
    // All or nothing: the size is tested before the first move, so on false neither the receiver
    // nor the cache has changed.
    if (static_cast<int>(list.size()) < count) return false;
    for (int i = 0; i < count; ++i) {
        receiver.push_back(list.back());
        list.pop_back();
        --_cachedCount;
    }
    return true;
}

// Takes out this very object, not just one of the same id. If others of its id are cached but it
// is not, nothing happens and nothing is logged.
void DynamicStash::RemoveProductInCache(Product* product) {
    if (!product) return;
    auto it = _productsCache.find(product->ID());
    if (it == _productsCache.end() || it->second.empty()) {
        GameLog()->Error(" stash not have productId{0}", product->ID());
        return;
    }
    std::vector<Product*>& list = it.value();
    auto at = std::find(list.begin(), list.end(), product);
    if (at == list.end()) return;
    list.erase(at);
    --_cachedCount;
}

bool DynamicStash::CheckPopCacheProductSize(int size) const {
    for (const auto& [id, list] : _productsCache)
        if (!list.empty() && list.front()->Size() == size) return true;
    return false;
}

void DynamicStash::OnChangeLevelEvent(ChangeLevelEvent* evt) {
    // A null row is ignored, so the stash goes on with its last row. A new row counts from the
    // next pop, and the tallies of kinds handed out so far are kept.
    if (!evt || !evt->DifficultyLevel() || evt->DifficultyLevel() == _difficultyLevel) return;
    _difficultyLevel = evt->DifficultyLevel();
}

// ---- a pop ----

Product* DynamicStash::PopProduct(ShelfBase* shelf, int maxSize, bool initial) {
    const bool isSinglePush = shelf && shelf->Type() == ShelfType::Single;
    Product* p = initial ? InitialPopProductRandomly(isSinglePush, maxSize) : TryPopProduct(isSinglePush, maxSize);
    // Reported once per stash, because a shelf may ask again and again while nothing fits.
    if (!p && !_stallReported && Count() > 0) {
        _stallReported = true;
        GameLog()->Warning("DynamicStash of stage {0} handed out nothing for a size of {1} with {2} products to come",
                           _stageIndex, maxSize, Count());
    }
    return p;
}

Product* DynamicStash::InitialPopProductRandomly(bool isSinglePush, int size) {
    return GetWillPopProduct(isSinglePush, true, size);
}

Product* DynamicStash::TryPopProduct(bool isSinglePush, int size) {
    return GetWillPopProduct(isSinglePush, false, size);
}

Product* DynamicStash::GetWillPopProduct(bool isSinglePush, bool isInit, int size) {
    if (!isInit) {
        // The star products of a revive come out first, uncounted.
        std::shared_ptr<const ::ProductData> star = engine::Service<IReviveController>::Get().ProductData();
        if (star) {
            // With no product of that id in the cache, the pop goes on to the weighted choice.
            if (Product* p = GetProductWithId(star->Id)) return p;
        }
    }
    // This call also refreshes _nowProducts, which PopNewProduct and the single and double pops
    // read below.
    const PopProductType type = GetPopProductType(isSinglePush, isInit);
    Product* p = nullptr;
    switch (type) {
        case PopProductType::PopNew:
            p = PopNewProduct(size, isInit);
            break;
        case PopProductType::PopSingle:
            p = PopSingleProduct(size);
            break;
        case PopProductType::PopDouble:
            p = PopDoubleProduct(size);
            break;
        case PopProductType::PopCache:
            p = PopCacheProduct(size);
            break;
    }
    // Tallies the kind that was drawn, even if its method fell back to another: a PopDouble that
    // ends with any cached product still counts as a double. An empty-handed pop is not tallied
    // and so does not shift the correction.
    if (p) OnProductPopped(type, isInit);
    return p;
}

void DynamicStash::OnProductPopped(PopProductType type, bool isInit) {
    ++(isInit ? _initPopTypeTimes : _popTypeTimes)[static_cast<size_t>(type)];
}

int DynamicStash::GetPercentIndexOfRemainingGroups() const {
    if (!_difficultyLevel || !Level() || !Level()->Game()) return 0;
    const GamePlay::Game& game = *Level()->Game();
    const int max = game.MaxProductCount();
    // A stage without groups has no share to band.
    if (max <= 0) return 0;
    // The band is the index of the first threshold strictly below the percentage, so the
    // thresholds need to fall. With 70, 40, 0 and 20 of 50 groups, 40% is not above 70 or 40 but
    // is above 0: band 2. If no threshold is below, the band is 0.
    const float percentage = static_cast<float>(game.TotalProductCount()) / static_cast<float>(max) * 100.0f;
    const IntList& thresholds = _difficultyLevel->RemainingGroupPercents;
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (percentage > static_cast<float>(thresholds[i])) return static_cast<int>(i);
    return 0;
}

void DynamicStash::CountNow(const Product* product) { _nowProducts.Add(product->ID()); }

// Rebuilds the census from nothing. Shelves come before the tray, and the counter keeps that
// order, which later decides which unmatched id is served first.
void DynamicStash::RecordNowProduct() {
    _nowProducts.Clear();
    if (!Level()) return;
    for (const ShelfBase* shelf : Level()->Shelves()) {
        _shelfProducts.clear();
        shelf->AllProducts(_shelfProducts);
        for (const Product* p : _shelfProducts)
            if (p) CountNow(p);
        // The reserved product counts as on the board, so its id is not taken for a new group and
        // its matches can be handed out.
        if (const Product* next = shelf->NextPush()) CountNow(next);
    }
    if (const GamePlay::Game* game = Level()->Game()) {
        for (const Product* p : game->Collector()->Products())
            if (p) CountNow(p);
    }
}

int DynamicStash::GetPopProductTypeWeight(PopProductType type, bool isSinglePush, bool isInit, int band) {
    if (!_difficultyLevel) return 0;
    const ::DifficultyLevel& row = *_difficultyLevel;
    // The first fill has one weight per kind; band and shelf type play no part in it.
    if (isInit) {
        switch (type) {
            case PopProductType::PopNew:
                return row.InitNewWeight;
            case PopProductType::PopSingle:
                return row.InitSingleWeight;
            case PopProductType::PopDouble:
                return row.InitDoubleWeight;
            default:
                return 0;
        }
    }
    const IntList* list = nullptr;
    switch (type) {
        case PopProductType::PopNew:
            list = isSinglePush ? &row.SinglePushNewWeights : &row.NewWeights;
            break;
        case PopProductType::PopSingle:
            list = isSinglePush ? &row.SinglePushSingleWeights : &row.SingleWeights;
            break;
        case PopProductType::PopDouble:
            list = isSinglePush ? &row.SinglePushDoubleWeights : &row.DoubleWeights;
            break;
        default:
            return 0;
    }
    // A band beyond the list gives weight 0, which takes the kind out of the draw.
    if (band >= 0 && static_cast<size_t>(band) < list->size()) return (*list)[static_cast<size_t>(band)];
    GameLog()->Error(" weightIndex{0} is big than NewWeights count{1}", band, row.NewWeights.size());
    return 0;
}

DynamicStash::PopProductType DynamicStash::GetPopProductType(bool isSinglePush, bool isInit) {
    const int band = GetPercentIndexOfRemainingGroups();
    _randomPopTypeDictionary.clear();
    const TypeCounts& counts = isInit ? _initPopTypeTimes : _popTypeTimes;
    int totalWeight = 0;
    int totalCount = 0;
    // Both totals cover the offered kinds only, so the shares compared later are shares among what
    // can be drawn now.
    auto offer = [&](PopProductType type) {
        const int w = GetPopProductTypeWeight(type, isSinglePush, isInit, band);
        _randomPopTypeDictionary.emplace_back(type, w);
        totalWeight += w;
        totalCount += counts[static_cast<size_t>(type)];
    };
    // Once all groups are made, only kinds that draw on the cache remain.
    if (_createProductCount < _createProductMax) offer(PopProductType::PopNew);
    RecordNowProduct();
    bool single = false;
    bool pair = false;
    for (const auto& [id, n] : _nowProducts) {
        // Full threes are ignored: 4 of an id leave one single, 5 leave a pair, 3 or 6 leave
        // nothing to match.
        single = single || n % 3 == 1;
        pair = pair || n % 3 == 2;
    }
    if (single) offer(PopProductType::PopSingle);
    if (pair) offer(PopProductType::PopDouble);
    return GetPopProductTypeRealWeight(totalWeight, totalCount, counts);
}

// Shifts each kind's share toward its target and draws from the cumulative sums. Take base weights
// 60, 30, 10, tallies 5, 3, 2 and a coefficient of 0.5: the shares 0.6, 0.3, 0.1 against 0.5, 0.3,
// 0.2 give 0.65, 0.3, 0.05, cumulated to 0.65, 0.95, 1.0. A draw of 0.7 picks the second kind.
DynamicStash::PopProductType DynamicStash::GetPopProductTypeRealWeight(int totalWeight, int totalCount,
                                                                       const TypeCounts& counts) {
    randomDictionary.clear();
    // Before the first pop there is nothing to divide by; 1 makes each popped share 0.
    const int countBase = totalCount == 0 ? 1 : totalCount;
    float sum = 0;
    for (const auto& [type, w] : _randomPopTypeDictionary) {
        // This also keeps the division below from meeting a total of 0 when each offered weight is
        // 0.
        if (w == 0) continue;
        const int popped = counts[static_cast<size_t>(type)];
        const float share = static_cast<float>(w) / static_cast<float>(totalWeight);
        const float popShare = static_cast<float>(popped) / static_cast<float>(countBase);
        const float real = share + _popTypeFluctuationCoefficient * (share - popShare);
        // A kind handed out far too often can fall to 0 or below. It is left out so that the
        // cumulative sums keep rising.
        if (real <= 0) continue;
        sum += real;
        randomDictionary.emplace_back(type, sum);
    }
    const float x = engine::Random::Range(0.0f, sum);
    for (const auto& [type, cumulative] : randomDictionary)
        if (cumulative >= x) return type;
    // Reached when no kind was kept: nothing on offer, or no weight left.
    return PopProductType::PopCache;
}

// ---- the kinds ----

Product* DynamicStash::PopNewProduct(int size, bool isInit) {
    // The pools are ranked: a later one is used only when each id of those before it is on the
    // board. Size is not looked at here, so if no free id of the chosen pool fits, the result is
    // null and the later pools are not tried.
    for (std::vector<int>& pool : _productCreateIds) {
        // This is where chance comes in, as CreateProductWithId takes the first id that serves.
        ListExt::Shuffle(pool);
        const bool anyOffBoard =
            std::any_of(pool.begin(), pool.end(), [this](int id) { return !_nowProducts.Contains(id); });
        if (anyOffBoard) return CreateProductWithId(pool, size, isInit);
    }
    return nullptr;
}

Product* DynamicStash::CreateProductWithId(const std::vector<int>& pool, int size, bool isInit) {
    // The pool's ids that are off the board, in pool order.
    if (_productConfigs) {
        for (int id : pool) {
            if (_nowProducts.Contains(id)) continue;
            std::shared_ptr<const ::ProductData> row = _productConfigs->GetRowData(id);
            if (!row || row->Size > size) continue;
            IGoldProductManager& gold = engine::Service<IGoldProductManager>::Get();
            // Asked before _createProductCount rises, so the number of groups left includes this
            // one. The answer holds for all three products of the group.
            const bool golden = row->GoldChangeToggle == 1 &&
                                gold.CanCreateGoldProduct(_createProductMax - _createProductCount, isInit, _stageIndex);
            const ProductExtra extra = golden ? ProductExtra::Gold : ProductExtra::None;
            GameLog()->Info("CreateProductWithId new product size{0}", size);
            ++_createProductCount;
            Product* made = nullptr;
            for (int i = 0; i < 3; ++i) {
                made = _madeProducts.Create(row, extra);
                if (golden) gold.AddGoldProduct(made);
                // Two wait in the cache and the third is returned, so Count() falls by just one:
                // three fewer to make, two more cached.
                if (i < 2) AddProduct(made);
            }
            return made;
        }
    }
    GameLog()->Info("CreateProduct not have new product size{0}", size);
    return nullptr;
}

int DynamicStash::RandomProductIdWithNowProducts(int num, int size) {
    if (!_productConfigs) return -1;
    // Takes the first id in census order with the wanted remainder, 1 for a single or 2 for a
    // pair, that fits. It does not ask whether the cache holds one; the callers find out through
    // GetProductWithId and fall back.
    for (const auto& [id, n] : _nowProducts) {
        if (n % 3 != num) continue;
        std::shared_ptr<const ::ProductData> row = _productConfigs->GetRowData(id);
        if (row && row->Size <= size) return id;
    }
    return -1;
}

int DynamicStash::RandomCachedProductWithinSize(int size) {
    _idList.clear();
    // Each id enters once, however many products it has waiting, so ids and not products are
    // equally likely.
    for (const auto& [id, list] : _productsCache)
        if (!list.empty() && list.front()->Size() <= size) _idList.push_back(id);
    ListExt::Shuffle(_idList);
    return _idList.empty() ? 0 : _idList.front();
}

Product* DynamicStash::GetProductWithId(int productId) {
    auto it = _productsCache.find(productId);
    if (it == _productsCache.end() || it->second.empty()) return nullptr;
    // Takes the product filed last and leaves the list in place even when it becomes empty.
    Product* p = it->second.back();
    it.value().pop_back();
    --_cachedCount;
    return p;
}

// Falls back to any cached product that fits, so a drawn single comes up empty only when the cache
// has nothing small enough.
Product* DynamicStash::PopSingleProduct(int size) {
    Product* p = GetProductWithId(RandomProductIdWithNowProducts(1, size));
    return p ? p : GetProductWithId(RandomCachedProductWithinSize(size));
}

Product* DynamicStash::PopDoubleProduct(int size) {
    Product* p = GetProductWithId(RandomProductIdWithNowProducts(2, size));
    // The fallback goes step by step: an unmatched pair, then an unmatched single, then anything
    // cached that fits.
    return p ? p : PopSingleProduct(size);
}

Product* DynamicStash::PopCacheProduct(int size) { return GetProductWithId(RandomCachedProductWithinSize(size)); }

// ---- read-outs ----

std::string DynamicStash::GetWeights(bool isSinglePush) {
    // Shows the row's base weights, before the correction by what was handed out.
    const int band = GetPercentIndexOfRemainingGroups();
    return std::to_string(GetPopProductTypeWeight(PopProductType::PopDouble, isSinglePush, false, band)) + "|" +
           std::to_string(GetPopProductTypeWeight(PopProductType::PopSingle, isSinglePush, false, band)) + "|" +
           std::to_string(GetPopProductTypeWeight(PopProductType::PopNew, isSinglePush, false, band));
}

}  // namespace Orvel::Tessarine::GamePlay
