#include "src/gameplay/shelf.h"

#include <algorithm>

#include "engine/bundle/node_tree.h"
#include "engine/core/game_object.h"
#include "src/core/time_manager.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/level.h"
#include "src/gameplay/special_shelves.h"
#include "src/gameplay/stash.h"

namespace Orvel::Tessarine::GamePlay {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;

namespace {
constexpr float kRevealRefillDelay = 0.5f;
}  // namespace

// ---- ShelfBase ----

ShelfBase::ShelfBase(GamePlay::Level* level, int size, int index) : _level(level), _index(index), _size(size) {}

void ShelfBase::SetShowStateAndCondition(bool isShow, float condition) {
    _isShow = isShow;
    _showCondition = condition;
}

bool ShelfBase::RequestNextPush(int maxSize, bool initial) {
    if (_nextPush) return true;
    StashBase* stash = _level ? _level->Stash() : nullptr;
    if (!stash) return false;
    _nextPush = stash->PopProduct(this, maxSize, initial);
    return _nextPush != nullptr;
}

void ShelfBase::OnRemainProductChanged(float remainingRatio) {
    if (_isShow || _showCondition < remainingRatio) return;
    _isShow = true;
    EventDispatcher::DispatchEvent(this, Witness<ShelfChangeStateEvent>::_, this, true);

    // The refill comes from a real-time alert that outlives nothing: it
    // serves this shelf's own stage only, and only while that stage is the
    // one being played in a game that still exists.
    GamePlay::Game* owner = _level->Game();
    std::weak_ptr<GamePlay::Game> game = owner->weak_from_this();
    const int stage = _level->StageIndexOf(this);
    ShelfBase* self = this;
    Orvel::Time::TimeManager::Instance()->SetupAlert(kRevealRefillDelay, [game, stage, self] {
        std::shared_ptr<GamePlay::Game> g = game.lock();
        if (!g || stage < 0 || g->CurrentStage() != stage || !g->Level()->Stash()) return;
        self->RefillAfterReveal();
    });
}

void ShelfBase::RefillAfterReveal() {
    while (RefillShelf() && PushProducts()) {
    }
}

bool ShelfBase::CheckSlot(int index, const char* operation) const {
    if (index >= 0 && index < _size) return true;
    GameLog()->Error("{0}: slot {1} is outside the {2} slots of shelf {3}", operation, index, _size, _index);
    return false;
}

void ShelfBase::ReturnEachToStash(const std::vector<Product*>& products,
                                  const std::function<void(Product*)>& clearSlots) {
    StashBase* stash = _level->Stash();
    for (Product* p : products) {
        if (!p) continue;
        if (stash) stash->AddProduct(p);
        p->ReturnStash();
        if (clearSlots) clearSlots(p);
        EventDispatcher::DispatchEvent(this, Witness<ProductReturnToStashEvent>::_, this, p);
    }
}

bool ShelfBase::PutBackThroughStash(Product* product, int index) {
    StashBase* stash = _level->Stash();
    if (!stash) return false;
    stash->AddProduct(product);
    product->PutOnShelf(this, index, true);
    EventDispatcher::DispatchEvent(this, Witness<ProductReturnToShelfEvent>::_, this, product);
    product->ReturnStash();
    return true;
}

// ---- ShelfPlaceHolder ----

ShelfPlaceHolder::ShelfPlaceHolder(const Fields& f)
    : _size(f.size),
      _type(f.type),
      _order(f.order),
      _group(f.group),
      _moveGroup(f.moveGroup),
      _tileWidth(f.tileWidth),
      _zRandom(f.zRandom) {}

namespace {

// Shelf models are authored as node trees; "shelfType" because "type" names
// the component itself. A type outside the enum is refused, not guessed.
void ReadShelfPlaceHolder(engine::ComponentReader& r) {
    ShelfPlaceHolder::Fields f;
    r.Read("size", f.size);
    int type = static_cast<int>(f.type);
    if (r.Read("shelfType", type)) {
        if (type < static_cast<int>(ShelfType::Common) || type > static_cast<int>(ShelfType::NoPush)) {
            r.Warn("shelfType " + std::to_string(type) + " is no shelf type; the shelf is common");
            type = static_cast<int>(ShelfType::Common);
        }
    }
    f.type = static_cast<ShelfType>(type);
    r.Read("order", f.order);
    r.Read("group", f.group);
    r.Read("moveGroup", f.moveGroup);
    r.Read("tileWidth", f.tileWidth);
    r.Read("zRandom", f.zRandom);
    r.node().AddComponent<ShelfPlaceHolder>(f);
}

const engine::ComponentRegistration kShelfPlaceHolderReader("ShelfPlaceHolder", ReadShelfPlaceHolder);

}  // namespace

// ---- ShelfFactory ----

std::unique_ptr<ShelfBase> ShelfFactory::CreateShelf(const ShelfPlaceHolder& placeHolder, GamePlay::Level* level, int index) {
    switch (placeHolder.Type()) {
        case ShelfType::Common:
            return std::make_unique<CommonShelf>(level, placeHolder.Size(), index);
        case ShelfType::Single:
            return std::make_unique<SinglePushShelf>(level, placeHolder.Size(), index);
        default:
            return nullptr;
    }
}

// ---- CommonShelf ----

CommonShelf::CommonShelf(GamePlay::Level* level, int size, int index)
    : ShelfBase(level, size, index),
      _frontProducts(static_cast<size_t>(std::max(size, 0)), nullptr),
      _backProducts(static_cast<size_t>(std::max(size, 0)), nullptr) {}

bool CommonShelf::Empty() const { return _count == 0; }

bool CommonShelf::AddProduct(int index, Product* product, bool front) {
    if (!product) return false;
    if (index < 0 || index + product->Size() > Size()) {
        GameLog()->Error("CommonShelf.AddProduct: slots {0} to {1} are outside the {2} slots of shelf {3}", index,
                         index + product->Size() - 1, Size(), Index());
        return false;
    }
    std::vector<Product*>& row = Row(front);
    const int end = index + product->Size();
    for (int i = index; i < end; ++i)
        if (row[static_cast<size_t>(i)]) return false;
    for (int i = index; i < end; ++i) row[static_cast<size_t>(i)] = product;
    ++_count;
    product->PutOnShelf(this, index, front);
    EventDispatcher::DispatchEvent(this, Witness<ProductAddedToShelfEvent>::_, this, product);
    return true;
}

void CommonShelf::ClearSpan(std::vector<Product*>& row, const Product* product) {
    const int start = std::max(product->Index(), 0);
    const int end = std::min(product->Index() + product->Size(), Size());
    bool cleared = false;
    for (int i = start; i < end; ++i) {
        if (row[static_cast<size_t>(i)] == product) {
            row[static_cast<size_t>(i)] = nullptr;
            cleared = true;
        }
    }
    if (cleared) --_count;
}

void CommonShelf::InitialFillShelf(bool front) {
    if (!IsShow()) return;
    int slot = 0;
    for (;;) {
        if (!RequestNextPush(Size() - slot, true)) return;
        Product* p = _nextPush;
        if (!AddProduct(slot, p, front)) return;  // the reservation stays
        slot += p->Size();
        ClearNextPush();
        if (slot >= Size()) return;
    }
}

void CommonShelf::ReturnProductsToStash(const std::vector<Product*>& products) {
    ReturnEachToStash(products, [this](Product* p) { ClearSpan(Row(p->Front()), p); });
}

bool CommonShelf::RefillShelf() {
    if (!IsShow()) return false;
    if (!RequestNextPush(Size(), false)) return false;
    bool placed = false;
    int count = 0;
    for (int i = 0; i < Size(); ++i) {
        if (!_backProducts[static_cast<size_t>(i)]) ++count;
        const int size = _nextPush->Size();
        if (count == size) {
            const bool ok = AddProduct(i - size + 1, _nextPush, false);
            count = 0;
            if (ok) {
                ClearNextPush();
                placed = true;
                if (!RequestNextPush(Size(), false)) return true;
            }
        } else if (i == Size() - 1 || _backProducts[static_cast<size_t>(i + 1)]) {
            count = 0;
        }
    }
    return placed;
}

bool CommonShelf::PutBackProduct(Product* product, int index) {
    if (!product || !IsShow()) return false;
    if (index < 0) {
        CheckSlot(index, "CommonShelf.PutBackProduct");
        return false;
    }
    if (index + product->Size() > Size()) return false;
    return PutBackThroughStash(product, index);
}

bool CommonShelf::RemoveProduct(Product* product) {
    if (!product) return false;
    if (!CheckSlot(product->Index(), "CommonShelf.RemoveProduct")) return false;
    std::vector<Product*>& row = Row(product->Front());
    if (row[static_cast<size_t>(product->Index())] != product) return false;
    ClearSpan(row, product);
    return true;
}

bool CommonShelf::PushProducts() {
    bool anyBack = false;
    bool moved = false;
    for (int i = 0; i < Size();) {
        Product* p = _backProducts[static_cast<size_t>(i)];
        if (!p) {
            ++i;
            continue;
        }
        anyBack = true;
        const int end = std::min(i + p->Size(), Size());
        bool free = true;
        for (int k = i; k < end && free; ++k) free = _frontProducts[static_cast<size_t>(k)] == nullptr;
        if (free) {
            for (int k = i; k < end; ++k) {
                _backProducts[static_cast<size_t>(k)] = nullptr;
                _frontProducts[static_cast<size_t>(k)] = p;
            }
            p->PushFront();
            moved = true;
            EventDispatcher::DispatchEvent(this, Witness<ProductPushedFrontEvent>::_, this, p);
        }
        i = end;
    }
    if (moved) EventDispatcher::DispatchEvent(this, Witness<ShelfPushedProductsFrontEvent>::_, this);
    return moved || !anyBack;
}

void CommonShelf::HitIndex(int index) {
    if (!CheckSlot(index, "CommonShelf.HitIndex")) return;
    if (Product* p = _frontProducts[static_cast<size_t>(index)]) p->Hit();
}

namespace {
void AppendRow(const std::vector<Product*>& row, std::vector<Product*>& out) {
    const Product* last = nullptr;
    for (Product* p : row) {
        if (p && p != last) out.push_back(p);
        last = p;
    }
}
}  // namespace

void CommonShelf::AllProducts(std::vector<Product*>& out) const {
    AppendRow(_frontProducts, out);
    AppendRow(_backProducts, out);
}

void CommonShelf::FrontProducts(std::vector<Product*>& out) const { AppendRow(_frontProducts, out); }

int CommonShelf::AllProductCount() const { return _count + (_nextPush ? 1 : 0); }

float CommonShelf::GetProductCenterIndex(int index, int size) const {
    return static_cast<float>(index) + static_cast<float>(size) * 0.5f;
}

}  // namespace Orvel::Tessarine::GamePlay
