// Shelves: a row of slots the player taps, with a second row behind it. Only
// front products can be taken; when a front place empties the product
// behind moves forward (push) and the stage's stash fills the back row
// (refill). Each shelf reserves its next product from the stash ahead of
// placing it. Shelves announce every move as a typed event nested here;
// views only animate them.
//
// ShelfPlaceHolder is the data component a stage's shelf model carries, one
// per shelf; ShelfFactory turns it into a model shelf. CommonShelf holds
// products of different widths side by side; the single-push and no-push
// kinds are in special_shelves.h.
//
//   ShelfBase* shelf = level->Shelves()[2];
//   shelf->HitIndex(slot);            // collects the front product there
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "src/core/event_system.h"
#include "src/gameplay/product.h"

namespace Orvel::Tessarine::GamePlay {

class Level;

enum class ShelfType : int { Common = 0, Single = 1, NoPush = 2 };

class ShelfBase : public Orvel::EventSystem::IEventSender {
public:
    // A product was placed on the shelf from the stash or the hint.
    class ProductAddedToShelfEvent : public Orvel::EventSystem::EventBase<ShelfBase*, GamePlay::Product*> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
        GamePlay::Product* Product() const { return Field2(); }
    };
    // A back-row product moved to the front row.
    class ProductPushedFrontEvent : public Orvel::EventSystem::EventBase<ShelfBase*, GamePlay::Product*> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
        GamePlay::Product* Product() const { return Field2(); }
    };
    // Once after a push pass that moved something.
    class ShelfPushedProductsFrontEvent : public Orvel::EventSystem::EventBase<ShelfBase*> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
    };
    // A tray product given back: it is in the stash already; during the
    // event its place names this shelf and the target slot, front row.
    class ProductReturnToShelfEvent : public Orvel::EventSystem::EventBase<ShelfBase*, GamePlay::Product*> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
        GamePlay::Product* Product() const { return Field2(); }
    };
    // A product was taken off the shelf into the stash.
    class ProductReturnToStashEvent : public Orvel::EventSystem::EventBase<ShelfBase*, GamePlay::Product*> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
        GamePlay::Product* Product() const { return Field2(); }
    };
    // A front product moved back; nothing in the model moves products back.
    class ProductPulledBackEvent : public Orvel::EventSystem::EventBase<ShelfBase*, GamePlay::Product*> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
        GamePlay::Product* Product() const { return Field2(); }
    };
    // A hidden shelf was revealed (IsShown is always true); it fills later.
    class ShelfChangeStateEvent : public Orvel::EventSystem::EventBase<ShelfBase*, bool> {
    public:
        ShelfBase* Shelf() const { return Field1(); }
        bool IsShown() const { return Field2(); }
    };

    ShelfBase(GamePlay::Level* level, int size, int index);
    ShelfBase(const ShelfBase&) = delete;
    ShelfBase& operator=(const ShelfBase&) = delete;

    GamePlay::Level* Level() const { return _level; }
    int Index() const { return _index; }
    int Size() const { return _size; }
    bool IsShow() const { return _isShow; }
    float ShowCondition() const { return _showCondition; }
    Product* NextPush() const { return _nextPush; }

    // Gameplay core only.
    void ClearNextPush() { _nextPush = nullptr; }
    void SetShowStateAndCondition(bool isShow, float condition);
    // Reveals a hidden shelf once the stage's remaining fraction has fallen
    // to its show condition; it fills 0.5 s of real time later.
    void OnRemainProductChanged(float remainingRatio);

    virtual ShelfType Type() const = 0;
    // The shelf itself moves on the board (what the move-shelf tip shows);
    // none of the kinds here does.
    virtual bool Moving() const { return false; }
    // No product stands in any slot (a reservation does not count).
    virtual bool Empty() const = 0;
    // Reserves the next product from the current stash unless one is reserved.
    virtual bool RequestNextPush(int maxSize, bool initial);
    virtual void InitialFillShelf(bool front) = 0;
    virtual void ReturnProductsToStash(const std::vector<Product*>& products) = 0;
    // Places stash products in the back row; true when one was placed.
    virtual bool RefillShelf() = 0;
    virtual bool PutBackProduct(Product* product, int index) = 0;
    virtual bool RemoveProduct(Product* product) = 0;
    // Moves back products forward; false when back products exist and none moved.
    virtual bool PushProducts() = 0;
    virtual void HitIndex(int index) = 0;
    // Append to out, each product once.
    virtual void AllProducts(std::vector<Product*>& out) const = 0;
    virtual void FrontProducts(std::vector<Product*>& out) const = 0;
    // Products on the shelf plus a reserved one.
    virtual int AllProductCount() const = 0;
    virtual float GetProductCenterIndex(int index, int size) const = 0;

protected:
    // The refill and push loop a revealed shelf runs when its alert fires.
    void RefillAfterReveal();
    // False (and logged) for a slot outside the row.
    bool CheckSlot(int index, const char* operation) const;
    // Each product (nulls skipped) goes into the current stage's stash and
    // off this shelf, then is announced; clearSlots takes it out of the
    // kind's rows just before the event.
    void ReturnEachToStash(const std::vector<Product*>& products,
                           const std::function<void(Product*)>& clearSlots = {});
    // The common end of PutBackProduct: the product goes into the stash by
    // way of slot index of the front row, which the event names. False
    // without a stash.
    bool PutBackThroughStash(Product* product, int index);

    Product* _nextPush = nullptr;

private:
    GamePlay::Level* _level;
    int _index;
    int _size;
    bool _isShow = false;
    float _showCondition = 0;
};

// The data component of one shelf in a stage's shelf model; the fields are
// authored with the model.
class ShelfPlaceHolder : public engine::Component {
public:
    struct Fields {
        int size = 30;  // slots per row
        ShelfType type = ShelfType::Common;
        int order = 0;      // the builder sorts place holders by it, ascending
        int group = 0;      // key of the stage's shelf show rules
        int moveGroup = 0;  // key of the move-state column, which has no effect
        float tileWidth = 0.5f;  // slot width along local x
        float zRandom = 0;       // depth stagger of alternate slots
    };

    ShelfPlaceHolder() = default;
    explicit ShelfPlaceHolder(const Fields& fields);

    int Size() const { return _size; }
    ShelfType Type() const { return _type; }
    int Order() const { return _order; }
    int Group() const { return _group; }
    int MoveGroup() const { return _moveGroup; }
    float TileWidth() const { return _tileWidth; }
    float ZRandom() const { return _zRandom; }

private:
    int _size = 30;
    ShelfType _type = ShelfType::Common;
    int _order = 0;
    int _group = 0;
    int _moveGroup = 0;
    float _tileWidth = 0.5f;
    float _zRandom = 0;
};

class ShelfFactory {
public:
    // A common or single-push shelf; null for any other type.
    static std::unique_ptr<ShelfBase> CreateShelf(const ShelfPlaceHolder& placeHolder, GamePlay::Level* level, int index);
};

// Products of any width side by side; a product of width s at slot i fills
// slots i to i + s - 1 of its row.
class CommonShelf : public ShelfBase {
public:
    CommonShelf(GamePlay::Level* level, int size, int index);

    ShelfType Type() const override { return ShelfType::Common; }
    bool Empty() const override;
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
    bool AddProduct(int index, Product* product, bool front);
    std::vector<Product*>& Row(bool front) { return front ? _frontProducts : _backProducts; }
    const std::vector<Product*>& Row(bool front) const { return front ? _frontProducts : _backProducts; }
    void ClearSpan(std::vector<Product*>& row, const Product* product);

    std::vector<Product*> _frontProducts;
    std::vector<Product*> _backProducts;
    int _count = 0;  // distinct products in both rows
};

}  // namespace Orvel::Tessarine::GamePlay
