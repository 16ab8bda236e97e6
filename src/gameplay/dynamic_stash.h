// The stash of a stage built under dynamic difficulty. It holds no fixed
// product list: each time a shelf asks for its next product the stash looks
// at the board (shelves, their reservations and the tray), chooses by the
// weights of its DifficultyLevel row what kind of product to hand out, and
// either makes a new group of three identical products or hands out one it
// made before:
//   PopNew     the first of a new group, of an id not on the board
//   PopSingle  one whose id has an unmatched single on the board (a pair)
//   PopDouble  one whose id has an unmatched pair on the board (a triple)
//   PopCache   any product already made that fits
// Weights come per band of the stage's remaining share and per phase (the
// first fill, or play), corrected toward the kinds handed out less often.
//
//   auto stash = DynamicStash::Create(levelData, row, stageIndex);   // null: the row cannot serve
//   Product* p = stash->PopProduct(shelf, maxSize, false);
//
// The stash constructed last listens to DynamicDifficultyManager's
// ChangeLevelEvent (each construction takes the subscription over from the
// one before); a stash stops listening when it is destroyed. It owns the
// products it makes.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/stash.h"

namespace Orvel::Tessarine::GamePlay {

// Counts per product id, in the order the ids were first counted. Made
// afresh for every pop, so clearing costs nothing and the usual small ids
// are found by index.
class ProductIdCounter {
public:
    using Entry = std::pair<int, int>;  // id, count

    void Clear();
    void Add(int id);
    // 0 for an id not counted.
    int CountOf(int id) const;
    bool Contains(int id) const { return IndexOf(id) >= 0; }
    bool Empty() const { return _entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return _entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return _entries.end(); }

private:
    static constexpr int kDirectIds = 4096;
    int IndexOf(int id) const {
        if (id < 0 || id >= kDirectIds) return OtherIndexOf(id);
        const size_t i = static_cast<size_t>(id);
        return i < _stamp.size() && _stamp[i] == _generation ? static_cast<int>(_index[i]) : -1;
    }
    int OtherIndexOf(int id) const;

    std::vector<Entry> _entries;
    std::vector<uint32_t> _stamp;                   // by id below kDirectIds: the generation that counted it
    std::vector<uint32_t> _index;                   // by id below kDirectIds: its entry
    std::unordered_map<int, uint32_t> _otherIndex;  // the other ids
    uint32_t _generation = 1;
};

class DynamicStash : public StashBase {
public:
    enum class PopProductType : int { PopNew = 0, PopSingle = 1, PopDouble = 2, PopCache = 3 };

    // The stash of a stage, or null (logged) when the rows cannot make one:
    // no level row, no difficulty row, or no product groups (the band of a
    // stage divides by its group count).
    static std::shared_ptr<DynamicStash> Create(std::shared_ptr<const ::LevelData> levelData,
                                                std::shared_ptr<const ::DifficultyLevel> difficultyLevel,
                                                int stageIndex);
    DynamicStash(std::shared_ptr<const ::LevelData> levelData, std::shared_ptr<const ::DifficultyLevel> difficultyLevel,
                 int stageIndex);
    DynamicStash(const DynamicStash&) = delete;
    DynamicStash& operator=(const DynamicStash&) = delete;
    ~DynamicStash() override;

    int Count() const override;
    std::vector<Product*>& AllProducts() override;
    void UpdateProducts() override;
    void AddProduct(Product* product) override;
    Product* PopProduct(ShelfBase* shelf, int maxSize, bool initial) override;
    bool PopProductsWithId(int productId, int count, std::vector<Product*>& receiver) override;

    void OnChangeLevelEvent(DynamicDifficultyManager::ChangeLevelEvent* evt);
    // "double|single|new" weights of the current band in play.
    std::string GetWeights(bool isSinglePush);
    void RemoveProductInCache(Product* product);
    bool CheckPopCacheProductSize(int size) const;

    // Read-outs.
    const std::shared_ptr<const ::DifficultyLevel>& DifficultyLevel() const { return _difficultyLevel; }
    int CreateProductCount() const { return _createProductCount; }
    int CreateProductMax() const { return _createProductMax; }
    // The id pools of new groups: 0 the stage's own ids, 1 its sets, 2 the supplementary sets.
    const std::vector<int>& ProductCreateIds(int pool) const { return _productCreateIds[static_cast<size_t>(pool)]; }
    int PopTypeTimes(PopProductType type, bool initial) const;
    // The band of the stage's remaining share (0 without a running game).
    int GetPercentIndexOfRemainingGroups() const;

private:
    // Counts by kind, indexed by the kind's value.
    using TypeCounts = std::array<int, 4>;

    Product* InitialPopProductRandomly(bool isSinglePush, int size);
    Product* TryPopProduct(bool isSinglePush, int size);
    Product* GetWillPopProduct(bool isSinglePush, bool isInit, int size);
    PopProductType GetPopProductType(bool isSinglePush, bool isInit);
    void RecordNowProduct();
    void CountNow(const Product* product);
    int GetPopProductTypeWeight(PopProductType type, bool isSinglePush, bool isInit, int band);
    PopProductType GetPopProductTypeRealWeight(int totalWeight, int totalCount, const TypeCounts& counts);
    Product* PopNewProduct(int size, bool isInit);
    // Makes a group of the first id of pool that is off the board and fits.
    Product* CreateProductWithId(const std::vector<int>& pool, int size, bool isInit);
    Product* PopSingleProduct(int size);
    Product* PopDoubleProduct(int size);
    Product* PopCacheProduct(int size);
    int RandomProductIdWithNowProducts(int num, int size);
    int RandomCachedProductWithinSize(int size);
    Product* GetProductWithId(int productId);
    void OnProductPopped(PopProductType type, bool isInit);
    static TypeCounts NewPopTypeTimesDictionary();
    void BuildPools(const ::LevelData& levelData);
    void AddPoolFromSets(const IntList& setIds, int pool);

    int _stageIndex = 0;
    engine::OrderedMap<int, std::vector<Product*>> _productsCache;
    std::shared_ptr<const ::DifficultyLevel> _difficultyLevel;
    std::array<std::vector<int>, 3> _productCreateIds;
    ProductIdCounter _nowProducts;
    std::shared_ptr<const ProductDataConfig> _productConfigs;
    TypeCounts _initPopTypeTimes{};
    TypeCounts _popTypeTimes{};
    float _popTypeFluctuationCoefficient = 0;
    int _createProductCount = 0;
    int _createProductMax = 0;
    int _cachedCount = 0;  // products in _productsCache
    std::vector<Product*> _allProducts;
    std::vector<int> _idList;
    std::vector<Product*> _productsListCache;
    // The kinds offered with their base weights, then the kept kinds with
    // their cumulative real weights, in the order offered.
    std::vector<std::pair<PopProductType, int>> _randomPopTypeDictionary;
    std::vector<std::pair<PopProductType, float>> randomDictionary;
    std::vector<Product*> _shelfProducts;  // scratch of the census
    ProductArena _madeProducts;
    bool _stallReported = false;
};

}  // namespace Orvel::Tessarine::GamePlay
