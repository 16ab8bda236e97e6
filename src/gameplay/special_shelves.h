// The two narrow shelf kinds beside the common shelf.
//
// SinglePushShelf shows one product at a time, centred, with one more
// waiting behind it; both stand at slot 0 of their row whatever their width.
//
// NoPushShelf is the last shelf of every stage: always shown, never filled,
// never tapped. The hint puts the products it hands out without a shelf (a
// reserved one, or one straight from the stash) on it and collects them at
// once, so every collect takes its product from some shelf.
//
//   level->NoPushShelf()->AddProduct(p);
//   game->CollectProduct(p, true);
#pragma once

#include <vector>

#include "src/gameplay/shelf.h"

namespace Orvel::Tessarine::GamePlay {

class SinglePushShelf : public ShelfBase {
public:
    SinglePushShelf(GamePlay::Level* level, int size, int index);

    ShelfType Type() const override { return ShelfType::Single; }
    bool Empty() const override { return !_front && !_back; }
    void InitialFillShelf(bool front) override;
    void ReturnProductsToStash(const std::vector<Product*>& products) override;
    bool RefillShelf() override;
    bool PutBackProduct(Product* product, int index) override;
    bool RemoveProduct(Product* product) override;
    bool PushProducts() override;
    void HitIndex(int index) override;
    void AllProducts(std::vector<Product*>& out) const override;
    void FrontProducts(std::vector<Product*>& out) const override;
    int AllProductCount() const override;
    float GetProductCenterIndex(int index, int size) const override;

private:
    bool AddProduct(bool front, Product* product);

    Product* _front = nullptr;
    Product* _back = nullptr;
};

class NoPushShelf : public ShelfBase {
public:
    // Shown from the start.
    NoPushShelf(GamePlay::Level* level, int size, int index);

    // Places a product at slot 0 of the front row; no capacity check.
    void AddProduct(Product* product);

    ShelfType Type() const override { return ShelfType::NoPush; }
    bool Empty() const override { return _products.empty(); }
    void InitialFillShelf(bool /*front*/) override {}
    void ReturnProductsToStash(const std::vector<Product*>& products) override;
    bool RefillShelf() override { return false; }
    bool PutBackProduct(Product* /*product*/, int /*index*/) override { return false; }
    bool RemoveProduct(Product* product) override;
    bool PushProducts() override { return false; }
    void HitIndex(int /*index*/) override {}
    // Its products are never offered to the hint nor counted.
    void AllProducts(std::vector<Product*>& /*out*/) const override {}
    void FrontProducts(std::vector<Product*>& /*out*/) const override {}
    int AllProductCount() const override { return 0; }
    float GetProductCenterIndex(int /*index*/, int /*size*/) const override;

    // What stands on it now, in placement order.
    const std::vector<Product*>& Products() const { return _products; }

private:
    std::vector<Product*> _products;
};

}  // namespace Orvel::Tessarine::GamePlay
