#include "src/gameplay/special_shelves.h"

#include <algorithm>
#include <cmath>

#include "src/gameplay/game_log.h"
#include "src/gameplay/level.h"
#include "src/gameplay/stash.h"

namespace Orvel::Tessarine::GamePlay {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;

// ---- SinglePushShelf ----

SinglePushShelf::SinglePushShelf(GamePlay::Level* level, int size, int index) : ShelfBase(level, size, index) {}

bool SinglePushShelf::AddProduct(bool front, Product* product) {
    Product*& place = front ? _front : _back;
    if (place || !product) return false;
    place = product;
    product->PutOnShelf(this, 0, front);
    EventDispatcher::DispatchEvent(this, Witness<ProductAddedToShelfEvent>::_, this, product);
    return true;
}

void SinglePushShelf::InitialFillShelf(bool front) {
    if (!IsShow()) return;
    if (!RequestNextPush(Size(), true)) return;
    // A refused placement keeps the reservation, as on the common shelf:
    // dropping it would lose the product.
    if (AddProduct(front, _nextPush)) ClearNextPush();
}

void SinglePushShelf::ReturnProductsToStash(const std::vector<Product*>& products) {
    ReturnEachToStash(products);
    _front = nullptr;
    _back = nullptr;
}

bool SinglePushShelf::RefillShelf() {
    if (!IsShow()) return false;
    if (!RequestNextPush(Size(), false)) return false;
    if (!AddProduct(false, _nextPush)) return false;
    ClearNextPush();
    return true;
}

bool SinglePushShelf::PutBackProduct(Product* product, int index) {
    if (!product) return false;
    if (index < 0) {
        CheckSlot(index, "SinglePushShelf.PutBackProduct");
        return false;
    }
    if (index > 0 || !IsShow() || product->Size() > Size()) return false;
    return PutBackThroughStash(product, index);
}

bool SinglePushShelf::RemoveProduct(Product* product) {
    if (!product) return false;
    Product*& place = product->Front() ? _front : _back;
    if (place != product) return false;
    place = nullptr;
    return true;
}

bool SinglePushShelf::PushProducts() {
    if (_front || !_back) return false;
    Product* p = _back;
    _back = nullptr;
    _front = p;
    p->PushFront();
    EventDispatcher::DispatchEvent(this, Witness<ProductPushedFrontEvent>::_, this, p);
    EventDispatcher::DispatchEvent(this, Witness<ShelfPushedProductsFrontEvent>::_, this);
    return true;
}

void SinglePushShelf::HitIndex(int index) {
    if (!CheckSlot(index, "SinglePushShelf.HitIndex")) return;
    if (!_front) return;
    const float n = static_cast<float>(Size());
    const float s = static_cast<float>(_front->Size());
    const float lo = std::floor(n * 0.5f - s * 0.5f);
    const float hi = std::ceil(n * 0.5f + s * 0.5f);
    const float i = static_cast<float>(index);
    if (lo <= i && i <= hi) _front->Hit();
}

void SinglePushShelf::AllProducts(std::vector<Product*>& out) const {
    if (_front) out.push_back(_front);
    if (_back) out.push_back(_back);
}

void SinglePushShelf::FrontProducts(std::vector<Product*>& out) const {
    if (_front) out.push_back(_front);
}

int SinglePushShelf::AllProductCount() const { return (_front ? 1 : 0) + (_back ? 1 : 0) + (_nextPush ? 1 : 0); }

float SinglePushShelf::GetProductCenterIndex(int /*index*/, int /*size*/) const {
    return static_cast<float>(Size()) * 0.5f;
}

// ---- NoPushShelf ----

NoPushShelf::NoPushShelf(GamePlay::Level* level, int size, int index) : ShelfBase(level, size, index) {
    _products.reserve(3);
    SetShowStateAndCondition(true, 0);
}

void NoPushShelf::AddProduct(Product* product) {
    if (!product) return;
    product->PutOnShelf(this, 0, true);
    _products.push_back(product);
    EventDispatcher::DispatchEvent(this, Witness<ProductAddedToShelfEvent>::_, this, product);
}

void NoPushShelf::ReturnProductsToStash(const std::vector<Product*>& products) {
    ReturnEachToStash(products);
    _products.clear();
}

bool NoPushShelf::RemoveProduct(Product* product) {
    auto it = std::find(_products.begin(), _products.end(), product);
    if (it == _products.end()) return false;
    _products.erase(it);
    return true;
}

float NoPushShelf::GetProductCenterIndex(int /*index*/, int /*size*/) const { return static_cast<float>(Size()) * 0.5f; }

}  // namespace Orvel::Tessarine::GamePlay
