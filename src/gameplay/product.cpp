#include "src/gameplay/product.h"

#include "src/gameplay/game.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"

namespace Orvel::Tessarine::GamePlay {

Product::Product(std::shared_ptr<const ::ProductData> config, GamePlay::ProductExtra extra)
    : _config(std::move(config)), _productExtra(extra) {}

void Product::ChangeConfig(std::shared_ptr<const ::ProductData> config) {
    if (!config) {
        GameLog()->Error("Product.ChangeConfig: no product row given for product {0}", ID());
        return;
    }
    _config = std::move(config);
}

void Product::Hit() {
    if (!_shelf || !_shelf->Level()) return;
    _shelf->Level()->Game()->CollectProduct(this, false);
}

void Product::PutOnShelf(ShelfBase* shelf, int index, bool front) {
    _shelf = shelf;
    _index = index;
    _front = front;
}

Product* ProductArena::Create(std::shared_ptr<const ::ProductData> config, GamePlay::ProductExtra extra) {
    if (!config) {
        GameLog()->Error("ProductArena.Create: no product row given");
        return nullptr;
    }
    return &_products.emplace_back(std::move(config), extra);
}

}  // namespace Orvel::Tessarine::GamePlay
