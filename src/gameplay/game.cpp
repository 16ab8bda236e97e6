#include "src/gameplay/game.h"

#include <algorithm>

#include "engine/core/random.h"
#include "src/gameplay/game_log.h"

namespace Orvel::Tessarine::GamePlay {

using Orvel::EventSystem::EventDispatcher;
using Orvel::EventSystem::Witness;

namespace {
constexpr float kComboWindowStep = 0.5f;
constexpr float kMinComboTime = 3.0f;

float ComboWindow(int count) {
    return std::max(Game::MaxComboTime - kComboWindowStep * static_cast<float>(count - 1), kMinComboTime);
}
}  // namespace

std::shared_ptr<Game> Game::Create(std::shared_ptr<std::vector<StageInfo>> stageInfos, std::shared_ptr<ProductArena> products) {
    return std::make_shared<Game>(Token{}, std::move(stageInfos), std::move(products));
}

Game::Game(Token, std::shared_ptr<std::vector<StageInfo>> stageInfos, std::shared_ptr<ProductArena> products)
    : _products(products ? std::move(products) : std::make_shared<ProductArena>()),
      _stageInfos(std::make_shared<std::vector<StageInfo>>()) {
    _preCollectedProducts.reserve(60);
    if (stageInfos) _stageInfos = std::move(stageInfos);
    for (StageInfo& info : *_stageInfos)
        if (info.Stash) info.Stash->HoldProducts(_products);
    _level = std::make_unique<GamePlay::Level>(this, _stageInfos);
    _collector = std::make_unique<GamePlay::Collector>(this);
    _statistics = GameStatistics{};
}

Game::~Game() {
    // The products may outlive this game: none keeps pointing at a shelf
    // that goes with it.
    const GamePlay::Level* level = _level.get();
    _products->ForEach([level](Product& p) {
        if (p.Shelf() && p.Shelf()->Level() == level) p.ReturnStash();
    });
}

const ::LevelData* Game::LevelData() const {
    if (_currentStage < 0 || static_cast<size_t>(_currentStage) >= _stageInfos->size()) return nullptr;
    return (*_stageInfos)[static_cast<size_t>(_currentStage)].LevelData.get();
}

int Game::TotalProductCount() const {
    int total = static_cast<int>(_collector->Products().size());
    for (const ShelfBase* s : _level->Shelves()) total += s->AllProductCount();
    if (const StashBase* stash = _level->Stash()) total += stash->Count();
    return total;
}

int Game::MaxProductCount() const {
    const ::LevelData* row = LevelData();
    return row ? row->TotalProductCount * 3 : 0;
}

float Game::GetGameRemainingProgress() const {
    const int total = TotalProductCount();
    const int max = MaxProductCount();
    return static_cast<float>(total) / static_cast<float>(max);
}

float Game::GetGameCompleteProgress() const {
    const int total = TotalProductCount();
    const int max = MaxProductCount();
    return static_cast<float>(max - total) / static_cast<float>(max);
}

float Game::GetCurrentComboMaxTime() const { return ComboWindow(_comboCount); }

void Game::SetComboCount(int value) {
    if (value == _comboCount) return;
    _comboCount = value;
    _comboTimer = value != 0 ? ComboWindow(value) : 0.0f;
    EventDispatcher::DispatchEvent(this, Witness<GameComboCountChangeEvent>::_);
}

int Game::GetFreePropCount(PropID id) const {
    auto it = _freePropCount.find(id);
    return it == _freePropCount.end() ? 0 : it->second;
}

bool Game::ChangeFreePropCount(PropID id, int delta) {
    const int n = GetFreePropCount(id);
    if (n + delta < 0) return false;
    _freePropCount[id] = n + delta;
    EventDispatcher::DispatchEvent(this, Witness<FreePropNumberChange>::_);
    return true;
}

void Game::CollectProduct(Product* product, bool useHint) {
    _collector->CollectProduct(product, useHint);
    const int total = TotalProductCount();
    const int max = MaxProductCount();
    const float remaining = static_cast<float>(total) / static_cast<float>(max);
    _level->OnProductCollected(product, remaining);
    CheckFinish(useHint);
}

void Game::CheckFinish(bool ignoreFull) {
    if (!ignoreFull && _collector->Full()) {
        End(false);
        return;
    }
    if (!_collector->Products().empty()) return;
    if (!_level->IsFinished()) return;
    if (_currentStage == static_cast<int>(_stageInfos->size()) - 1) {
        End(true);
        return;
    }
    engine::Service<ILevelAnalytics>::Get().Level_Victory(false);
    const int before = _currentStage;
    ++_currentStage;
    EventDispatcher::DispatchEvent(this, Witness<LevelStagePass>::_, before, _currentStage);
}

void Game::End(bool won) {
    if (won) _isWon = true;
    EventDispatcher::DispatchEvent(this, Witness<GameEndResultEvent>::_, won);
}

void Game::Update(float deltaTime) {
    _playTime += deltaTime;
    if (_timer > 0) {
        _timer -= deltaTime;
        if (_timer <= 0) End(false);
    }
    if (_comboCount >= 1) {
        if (_comboTimer > 0) {
            _comboTimer -= deltaTime;
        } else {
            SetComboCount(0);
        }
    }
}

void Game::Quit() {
    _isLeft = true;
    EventDispatcher::DispatchEvent(this, Witness<GameQuitEvent>::_);
}

void Game::ChangeProduct(int starGroups) {
    if (starGroups == 0) return;
    engine::Service<IReviveController>::Get().ChangeProducts(starGroups, *_level);
}

void Game::ReturnCollectedProduct(int count) {
    if (count <= 0) return;
    const std::vector<ShelfBase*>& shelves = _level->Shelves();
    const int n = static_cast<int>(shelves.size());
    if (n == 0) return;
    int s = engine::Random::Range(0, n);
    int slot = 0;
    int refusals = 0;  // of the product being tried
    for (int returned = 0; returned < count && !_collector->Products().empty();) {
        const int size = _collector->Products().back()->Size();
        if (_collector->ReturnCollectedProduct(shelves[static_cast<size_t>(s)], slot)) {
            slot += size;
            ++returned;
            refusals = 0;
        } else {
            if (++refusals >= n + 1) return;
            s = (s + 1) % n;
            slot = 0;
        }
    }
}

int Game::GetMaxCountProductId(const std::vector<Product*>& products, int& maxCount) {
    _productIDCounter.clear();
    for (const Product* p : products) {
        auto it = std::find_if(_productIDCounter.begin(), _productIDCounter.end(),
                               [p](const std::pair<int, int>& e) { return e.first == p->ID(); });
        if (it == _productIDCounter.end()) {
            _productIDCounter.emplace_back(p->ID(), 1);
        } else {
            ++it->second;
        }
    }
    int best = 0;
    maxCount = 0;
    for (const std::pair<int, int>& e : _productIDCounter) {
        if (e.second > maxCount) {
            best = e.first;
            maxCount = e.second;
        }
    }
    return best;
}

bool Game::GetHintCollectProducts(std::vector<Product*>& output) {
    const std::vector<ShelfBase*>& shelves = _level->Shelves();
    int target = 0;
    int count = 0;
    int need = 0;
    _preCollectedProducts.clear();
    if (!_collector->Products().empty()) {
        _preCollectedProducts = _collector->Products();
        target = GetMaxCountProductId(_preCollectedProducts, count);
        need = Collector::MergeCount - count;
    }
    if (_collector->Products().empty() || target <= 0) {
        _preCollectedProducts.clear();
        for (const ShelfBase* s : shelves) s->FrontProducts(_preCollectedProducts);
        target = GetMaxCountProductId(_preCollectedProducts, count);
        need = Collector::MergeCount;
    }
    if (target <= 0) {
        GameLog()->Error("Get hint product failed: no product to hint!");
        return true;
    }

    // Front-row products of the target first, then back-row ones, shelf order.
    auto keepOnly = [this, target](size_t from, bool front) {
        auto first = _preCollectedProducts.begin() + static_cast<std::ptrdiff_t>(from);
        _preCollectedProducts.erase(std::remove_if(first, _preCollectedProducts.end(),
                                                   [target, front](const Product* p) {
                                                       return p->ID() != target || p->Front() != front;
                                                   }),
                                    _preCollectedProducts.end());
    };
    _preCollectedProducts.clear();
    for (const ShelfBase* s : shelves) {
        const size_t from = _preCollectedProducts.size();
        s->FrontProducts(_preCollectedProducts);
        keepOnly(from, true);
    }
    for (const ShelfBase* s : shelves) {
        const size_t from = _preCollectedProducts.size();
        s->AllProducts(_preCollectedProducts);
        keepOnly(from, false);
    }
    const size_t wanted = static_cast<size_t>(need);
    for (size_t i = 0; i < shelves.size() && _preCollectedProducts.size() < wanted; ++i) {
        Product* reserved = shelves[i]->NextPush();
        if (reserved && reserved->ID() == target) {
            _preCollectedProducts.push_back(reserved);
            shelves[i]->ClearNextPush();
        }
    }
    if (_preCollectedProducts.size() < wanted) {
        StashBase* stash = _level->Stash();
        const int missing = static_cast<int>(wanted - _preCollectedProducts.size());
        if (!stash || !stash->PopProductsWithId(target, missing, _preCollectedProducts))
            GameLog()->Error("Get hint product from stash failed!");
    }
    const size_t n = std::min(wanted, _preCollectedProducts.size());
    output.insert(output.end(), _preCollectedProducts.begin(), _preCollectedProducts.begin() + static_cast<std::ptrdiff_t>(n));
    _preCollectedProducts.clear();
    return true;
}

}  // namespace Orvel::Tessarine::GamePlay
