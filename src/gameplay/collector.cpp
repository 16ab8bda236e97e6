#include "src/gameplay/collector.h"

#include <algorithm>

#include "src/gameplay/game.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/level.h"
#include "src/gameplay/shelf.h"

namespace Orvel::Tessarine::GamePlay {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;

Collector::Collector(GamePlay::Game* game) : _game(game) {
    _products.reserve(Capacity + 1);
    _searchDestroyGroupStack.reserve(MergeCount);
    _productsToDestroy.reserve(MergeCount);
}

int Collector::GetCollectedProductIndex(const GamePlay::Product* product) const {
    auto it = std::find(_products.begin(), _products.end(), product);
    return it == _products.end() ? -1 : static_cast<int>(it - _products.begin());
}

bool Collector::CollectProduct(GamePlay::Product* product, bool useHint) {
    if (!product) return false;
    ShelfBase* from = product->Shelf();
    if (!from) {
        GameLog()->Error("Collect refused: product {0} stands on no shelf", product->ID());
        return false;
    }
    const std::vector<ShelfBase*>& shelves = _game->Level()->Shelves();
    const int shelfIndex = from->Index();
    if (shelfIndex < 0 || static_cast<size_t>(shelfIndex) >= shelves.size()) {
        GameLog()->Error("Collect refused: shelf {0} of product {1} is outside the {2} shelves of stage {3}", shelfIndex,
                         product->ID(), shelves.size(), _game->CurrentStage());
        return false;
    }
    if (!shelves[static_cast<size_t>(shelfIndex)]->RemoveProduct(product)) return false;

    // Join the right end of its group, or open a new group on the right.
    const int id = product->ID();
    size_t at = _products.size();
    for (size_t i = 0; i + 1 < _products.size(); ++i) {
        if (_products[i]->ID() == id && _products[i + 1]->ID() != id) {
            at = i + 1;
            break;
        }
    }
    _products.insert(_products.begin() + static_cast<std::ptrdiff_t>(at), product);
    product->SetCollected();
    EventDispatcher::DispatchEvent(this, Witness<ProductCollectedEvent>::_, product, static_cast<int>(at), useHint);

    for (size_t j = 0; j < _products.size(); ++j) {
        if (!_searchDestroyGroupStack.empty() &&
            _products[static_cast<size_t>(_searchDestroyGroupStack.back())]->ID() != _products[j]->ID()) {
            _searchDestroyGroupStack.clear();
            _searchDestroyGroupStack.push_back(static_cast<int>(j));
            continue;
        }
        _searchDestroyGroupStack.push_back(static_cast<int>(j));
        if (static_cast<int>(_searchDestroyGroupStack.size()) == MergeCount) {
            while (!_searchDestroyGroupStack.empty()) {
                const size_t k = static_cast<size_t>(_searchDestroyGroupStack.back());
                _searchDestroyGroupStack.pop_back();
                GamePlay::Product* p = _products[k];
                p->SetDestroyed();
                _productsToDestroy.push_back(p);
                _products.erase(_products.begin() + static_cast<std::ptrdiff_t>(k));
            }
            break;
        }
    }
    _searchDestroyGroupStack.clear();

    bool cleared = false;
    if (static_cast<int>(_productsToDestroy.size()) == MergeCount) {
        EventDispatcher::DispatchEvent(this, Witness<ProductsDestroyedEvent>::_, _productsToDestroy[0], _productsToDestroy[1],
                                       _productsToDestroy[2]);
        _game->SetComboCount(_game->ComboCount() + 1);
        _game->SetStarCount(_game->StarCount() + _game->ComboCount());
        cleared = true;
    }
    _productsToDestroy.clear();
    return cleared;
}

bool Collector::ReturnCollectedProduct(ShelfBase* targetShelf, int targetIndex) {
    if (_products.empty() || !targetShelf) return false;
    GamePlay::Product* p = _products.back();
    if (!targetShelf->PutBackProduct(p, targetIndex)) return false;
    _products.pop_back();
    EventDispatcher::DispatchEvent(this, Witness<ProductReturnedToShelf>::_, p);
    return true;
}

}  // namespace Orvel::Tessarine::GamePlay
