// Products: the items on the board, made in threes of one product row. A
// product sits in one place at a time (a stash, a shelf's reservation, a
// shelf's slots, the no-push shelf or the tray) until it is cleared with its
// two partners. It keeps the shelf, slot and row it last stood on after it
// was collected: the collector and the views rely on that.
//
// Products live in a ProductArena shared by the running Game and by every
// stash of its stages, so they outlive each stash and shelf that points at
// them; everything else holds plain pointers to them.
//
//   auto arena = std::make_shared<ProductArena>();
//   Product* p = arena->Create(row, ProductExtra::None);
//   shelf.PutBackProduct(p, 0);
#pragma once

#include <deque>
#include <memory>

#include "src/core/event_system.h"
#include "src/gameplay/neighbours.h"

namespace Orvel::Tessarine::GamePlay {

class ShelfBase;

enum class ProductExtra : int { None = 0, Gold = 1 };

class Product : public Orvel::EventSystem::IEventSender {
public:
    // A product with no place (gameplay core only).
    Product(std::shared_ptr<const ::ProductData> config, GamePlay::ProductExtra extra);
    Product(const Product&) = delete;
    Product& operator=(const Product&) = delete;

    const ::ProductData& Config() const { return *_config; }
    int Index() const { return _index; }
    bool Front() const { return _front; }
    ShelfBase* Shelf() const { return _shelf; }
    bool Collected() const { return _collected; }
    bool Destroyed() const { return _destroyed; }
    GamePlay::ProductExtra ProductExtra() const { return _productExtra; }
    void SetProductExtra(GamePlay::ProductExtra extra) { _productExtra = extra; }
    int Size() const { return _config->Size; }
    int ID() const { return _config->Id; }

    // Replaces what the product is (the revive star change).
    void ChangeConfig(std::shared_ptr<const ::ProductData> config);

    // Gameplay core only from here on.
    // Collects the product into the tray of its shelf's game (a tap).
    void Hit();
    void PutOnShelf(ShelfBase* shelf, int index, bool front);
    void PushFront() { _front = true; }
    void ReturnStash() { _shelf = nullptr; }
    // Written by the collector.
    void SetCollected() { _collected = true; }
    void SetDestroyed() { _destroyed = true; }

private:
    std::shared_ptr<const ::ProductData> _config;
    int _index = 0;
    bool _front = false;
    ShelfBase* _shelf = nullptr;
    bool _collected = false;
    GamePlay::ProductExtra _productExtra = GamePlay::ProductExtra::None;
    bool _destroyed = false;
};

// Owner of a level's products; addresses stay stable while it grows.
class ProductArena {
public:
    ProductArena() = default;
    ProductArena(const ProductArena&) = delete;
    ProductArena& operator=(const ProductArena&) = delete;

    Product* Create(std::shared_ptr<const ::ProductData> config, GamePlay::ProductExtra extra);
    size_t Count() const { return _products.size(); }
    template <class F>
    void ForEach(F&& f) {
        for (Product& p : _products) f(p);
    }

private:
    std::deque<Product> _products;
};

}  // namespace Orvel::Tessarine::GamePlay
