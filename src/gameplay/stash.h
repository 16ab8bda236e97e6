// A stage's hidden supply of products. Shelves reserve their next product
// from it, the hint takes the partners of tray products from it, and
// products given back from the tray return to it. CommonStash is the supply
// of authored stages: a shuffled list of ready-made products.
//
//   auto stash = std::make_shared<CommonStash>(products);   // shuffled
//   Product* p = stash->PopProduct(shelf, 2, false);        // null: nothing fits
#pragma once

#include <memory>
#include <vector>

#include "src/gameplay/product.h"

namespace Orvel::Tessarine::GamePlay {

class Level;
class ShelfBase;

class StashBase {
public:
    virtual ~StashBase() = default;

    GamePlay::Level* Level() const { return _level; }
    // Set by the level for every stage's stash (gameplay core only).
    void SetLevel(GamePlay::Level* level) { _level = level; }
    // The arena its products live in, held so that they outlive the stash
    // (set by the game for every stage's stash).
    void HoldProducts(std::shared_ptr<const ProductArena> arena) { _arena = std::move(arena); }

    // Gameplay core only.
    // Products the stash will still give out.
    virtual int Count() const = 0;
    // The products it holds now; the revive star change edits them.
    virtual std::vector<Product*>& AllProducts() = 0;
    // Puts the revive star products first in the order of giving out.
    virtual void UpdateProducts() = 0;
    virtual void AddProduct(Product* product) = 0;
    // One product no wider than maxSize, or null; initial while a level or
    // stage is being filled.
    virtual Product* PopProduct(ShelfBase* shelf, int maxSize, bool initial) = 0;
    // Moves up to count products of that id into receiver; true when count moved.
    virtual bool PopProductsWithId(int productId, int count, std::vector<Product*>& receiver) = 0;

private:
    GamePlay::Level* _level = nullptr;
    std::shared_ptr<const ProductArena> _arena;  // a base member: freed after the derived lists
};

class CommonStash : public StashBase {
public:
    explicit CommonStash(std::vector<Product*> products);

    int Count() const override { return static_cast<int>(_products.size()); }
    std::vector<Product*>& AllProducts() override { return _products; }
    void UpdateProducts() override;
    void AddProduct(Product* product) override;
    Product* PopProduct(ShelfBase* shelf, int maxSize, bool initial) override;
    bool PopProductsWithId(int productId, int count, std::vector<Product*>& receiver) override;

private:
    std::vector<Product*> _products;
};

}  // namespace Orvel::Tessarine::GamePlay
