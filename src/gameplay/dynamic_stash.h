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
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/gameplay/dynamic_difficulty_manager.h"
#include "src/gameplay/stash.h"

namespace Orvel::Tessarine::GamePlay {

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
    using TypeCounts = engine::OrderedMap<PopProductType, int>;

    Product* InitialPopProductRandomly(bool isSinglePush, int size);
    Product* TryPopProduct(bool isSinglePush, int size);
    Product* GetWillPopProduct(bool isSinglePush, bool isInit, int size);
    PopProductType GetPopProductType(bool isSinglePush, bool isInit);
    void RecordNowProduct();
    void CountNow(const Product* product);
    int GetPopProductTypeWeight(PopProductType type, bool isSinglePush, bool isInit, int band);
    PopProductType GetPopProductTypeRealWeight(int totalWeight, int totalCount, const TypeCounts& counts);
    Product* PopNewProduct(int size, bool isInit);
    Product* CreateProductWithId(const std::vector<int>& ids, int size, bool isInit);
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
    engine::OrderedMap<int, int> _nowProducts;
    std::shared_ptr<const ProductDataConfig> _productConfigs;
    TypeCounts _initPopTypeTimes;
    TypeCounts _popTypeTimes;
    float _popTypeFluctuationCoefficient = 0;
    int _createProductCount = 0;
    int _createProductMax = 0;
    std::vector<Product*> _allProducts;
    std::vector<int> _idList;
    std::vector<Product*> _productsListCache;
    engine::OrderedMap<PopProductType, int> _randomPopTypeDictionary;
    engine::OrderedMap<PopProductType, float> randomDictionary;
    std::vector<Product*> _shelfProducts;  // scratch of the census
    std::vector<int> _freshIds;            // scratch of a new group
    ProductArena _madeProducts;
    bool _stallReported = false;
};

}  // namespace Orvel::Tessarine::GamePlay
