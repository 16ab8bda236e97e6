// The tray of seven slots into which every tapped or hinted product moves.
// Products of one kind stand side by side (a newcomer joins the right end of
// its group, a new kind opens a group on the right); three of a kind clear
// at once and feed the game's combo and stars. The right-most product can be
// given back to a shelf for the back prop and for revives.
//
//   game->CollectProduct(p, false);   // goes through Collector::CollectProduct
//   if (game->Collector()->Full()) ...
//
// The collector does not test for a full tray; Game does, after the boards
// have reacted.
#pragma once

#include <array>
#include <vector>

#include "src/core/event_system.h"
#include "src/gameplay/product.h"

namespace Orvel::Tessarine::GamePlay {

class Game;
class ShelfBase;

class Collector : public Orvel::EventSystem::IEventSender {
public:
    // A product entered the tray; no triple has been cleared yet.
    class ProductCollectedEvent : public Orvel::EventSystem::EventBase<GamePlay::Product*, int, bool> {
    public:
        GamePlay::Product* Product() const { return Field1(); }
        int IndexInCollector() const { return Field2(); }
        bool UseHint() const { return Field3(); }
    };
    // Three products cleared; Product_1 stood right-most, Product_3 left-most.
    class ProductsDestroyedEvent
        : public Orvel::EventSystem::EventBase<GamePlay::Product*, GamePlay::Product*, GamePlay::Product*> {
    public:
        GamePlay::Product* Product_1() const { return Field1(); }
        GamePlay::Product* Product_2() const { return Field2(); }
        GamePlay::Product* Product_3() const { return Field3(); }
        bool ContainsProduct(const GamePlay::Product* product) const {
            return product == Field1() || product == Field2() || product == Field3();
        }
        std::array<GamePlay::Product*, 3> GetDestroyedProducts() const { return {Field1(), Field2(), Field3()}; }
    };
    // A tray product went back into the stash through a shelf.
    class ProductReturnedToShelf : public Orvel::EventSystem::EventBase<GamePlay::Product*> {
    public:
        GamePlay::Product* ReturnedProduct() const { return Field1(); }
    };

    static constexpr int Capacity = 7;
    static constexpr int MergeCount = 3;

    explicit Collector(GamePlay::Game* game);
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // Left (index 0) to right.
    const std::vector<GamePlay::Product*>& Products() const { return _products; }
    bool Full() const { return static_cast<int>(_products.size()) > Capacity - 1; }
    int Remaining() const { return Capacity - static_cast<int>(_products.size()); }
    int GetCollectedProductIndex(const GamePlay::Product* product) const;

    // Gameplay core only.
    // True when the collect cleared a triple; false also when the product's
    // shelf would not give it up (then nothing changed).
    bool CollectProduct(GamePlay::Product* product, bool useHint);
    // Gives the right-most product back through targetShelf; true when it went.
    bool ReturnCollectedProduct(ShelfBase* targetShelf, int targetIndex);

private:
    GamePlay::Game* _game;
    std::vector<GamePlay::Product*> _products;
    std::vector<int> _searchDestroyGroupStack;
    std::vector<GamePlay::Product*> _productsToDestroy;
};

}  // namespace Orvel::Tessarine::GamePlay
