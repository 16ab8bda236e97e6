#include "src/gameplay/stash.h"

#include <algorithm>

#include "src/core/util_list.h"
#include "src/gameplay/game_log.h"

namespace Orvel::Tessarine::GamePlay {

CommonStash::CommonStash(std::vector<Product*> products) : _products(std::move(products)) {
    size_t before = _products.size();
    std::erase(_products, nullptr);
    if (_products.size() != before) GameLog()->Error("CommonStash: {0} missing products left out", before - _products.size());
    ListExt::Shuffle(_products);
}

void CommonStash::UpdateProducts() {
    std::shared_ptr<const ::ProductData> star = engine::Service<IReviveController>::Get().ProductData();
    if (!star) return;
    const int starId = star->Id;
    std::stable_partition(_products.begin(), _products.end(), [starId](const Product* p) { return p->ID() == starId; });
}

void CommonStash::AddProduct(Product* product) {
    if (!product) return;
    _products.push_back(product);
    ListExt::Shuffle(_products);
}

Product* CommonStash::PopProduct(ShelfBase* /*shelf*/, int maxSize, bool initial) {
    IGoldProductManager& gold = engine::Service<IGoldProductManager>::Get();
    for (size_t i = 0; i < _products.size(); ++i) {
        Product* p = _products[i];
        if (p->Size() > maxSize) continue;
        if (p->ProductExtra() == ProductExtra::Gold) {
            if (!gold.IsGoldBlockOpen()) {
                // The activity closed during the level: nobody will ever allow
                // this one as golden, and the stage could never be cleared.
                p->SetProductExtra(ProductExtra::None);
            } else if (!gold.CanPopGoldProduct(initial)) {
                continue;
            }
        }
        _products.erase(_products.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
    }
    return nullptr;
}

bool CommonStash::PopProductsWithId(int productId, int count, std::vector<Product*>& receiver) {
    int moved = 0;
    for (size_t i = 0; i < _products.size() && moved < count;) {
        if (_products[i]->ID() == productId) {
            receiver.push_back(_products[i]);
            _products.erase(_products.begin() + static_cast<std::ptrdiff_t>(i));
            ++moved;
        } else {
            ++i;
        }
    }
    return moved == count;
}

}  // namespace Orvel::Tessarine::GamePlay
