/*
 * Builds the shelves of all stages at once and then answers for whichever stage the game is
 * currently on. Each stage gets one shelf per place holder, in the same order, and a holding shelf
 * at the end; a shelf's index is its position in that list, which later checks use to recognise
 * it. The queries read the game's stage index on every call, so that index must be set before
 * FillAllShelves. After that, OnProductCollected keeps the stage moving by pushing products
 * forward and refilling shelves.
 */
#include "src/gameplay/level.h"

#include "src/gameplay/game.h"
#include "src/gameplay/game_log.h"

namespace Orvel::Tessarine::GamePlay {

namespace {
constexpr int kNoPushShelfSize = 30;
}  // namespace

Level::Level(GamePlay::Game* game, std::shared_ptr<std::vector<StageInfo>> stageInfos)
    : _stageInfos(std::move(stageInfos)), _game(game) {
    // The rest of the class, the destructor included, uses the list without a null check.
    if (!_stageInfos) _stageInfos = std::make_shared<std::vector<StageInfo>>();
    // Sized before any stage is built, since BuildStage writes to its entry by index.
    _allShelves.resize(_stageInfos->size());
    for (size_t k = 0; k < _stageInfos->size(); ++k) BuildStage(static_cast<int>(k));
}

Level::~Level() {
    // A stage list kept after the game must not point at a freed level.
    for (StageInfo& info : *_stageInfos)
        if (info.Stash && info.Stash->Level() == this) info.Stash->SetLevel(nullptr);
}

void Level::BuildStage(int k) {
    StageInfo& info = (*_stageInfos)[static_cast<size_t>(k)];
    StageShelves& stage = _allShelves[static_cast<size_t>(k)];
    if (info.Stash) {
        info.Stash->SetLevel(this);
    } else {
        GameLog()->Error("Stage {0} has no stash", k);
    }
    if (!info.LevelData) GameLog()->Error("Stage {0} has no level data", k);

    static const ShelfPlaceHolder::Fields kDefaults{};
    for (size_t i = 0; i < info.Shelves.size(); ++i) {
        // Each pass adds exactly one shelf, with a common shelf standing in when needed, so the
        // index matches the place holder's: three place holders get 0, 1 and 2, and the holding
        // shelf gets 3.
        const int index = static_cast<int>(stage.list.size());
        const ShelfPlaceHolder* ph = info.Shelves[i].get();
        std::unique_ptr<ShelfBase> shelf;
        int group = kDefaults.group;
        if (!ph) {
            GameLog()->Error("Shelf place holder {0} of stage {1} is gone; a common shelf stands in", index, k);
            shelf = std::make_unique<CommonShelf>(this, kDefaults.size, index);
        } else {
            group = ph->Group();
            shelf = ShelfFactory::CreateShelf(*ph, this, index);
            if (!shelf) {
                // Keeps every later shelf at the index its place holder has.
                GameLog()->Error("Shelf place holder {0} of stage {1} has type {2}; a common shelf stands in", index, k,
                                 static_cast<int>(ph->Type()));
                shelf = std::make_unique<CommonShelf>(this, ph->Size(), index);
            }
        }
        // A group without an entry in the level data is shown with condition 0, as is a stage
        // without level data. A group with a state of 1 starts visible, provided a condition is
        // listed too; otherwise the shelf keeps the state it was created with.
        if (info.LevelData) {
            auto state = info.LevelData->ShelvesInitStates.find(group);
            if (state == info.LevelData->ShelvesInitStates.end()) {
                shelf->SetShowStateAndCondition(true, 0);
            } else {
                auto condition = info.LevelData->ShelvesShowCondition.find(group);
                if (condition != info.LevelData->ShelvesShowCondition.end())
                    shelf->SetShowStateAndCondition(state->second == 1, condition->second);
            }
        } else {
            shelf->SetShowStateAndCondition(true, 0);
        }
        // The plain pointer must be taken before the move below empties the unique_ptr; one list
        // is for walking, the other owns.
        stage.list.push_back(shelf.get());
        stage.owned.push_back(std::move(shelf));
    }
    auto noPush = std::make_unique<GamePlay::NoPushShelf>(this, kNoPushShelfSize, static_cast<int>(stage.list.size()));
    stage.noPush = noPush.get();
    stage.list.push_back(noPush.get());
    stage.owned.push_back(std::move(noPush));
}

const Level::StageShelves* Level::Current() const {
    const int k = _game->CurrentStage();
    if (k < 0 || static_cast<size_t>(k) >= _allShelves.size()) return nullptr;
    return &_allShelves[static_cast<size_t>(k)];
}

const std::vector<ShelfBase*>& Level::Shelves() const {
    // Lets the method return a reference even when the stage index is out of range.
    static const std::vector<ShelfBase*> kNone;
    const StageShelves* s = Current();
    return s ? s->list : kNone;
}

GamePlay::NoPushShelf* Level::NoPushShelf() const {
    const StageShelves* s = Current();
    return s ? s->noPush : nullptr;
}

StashBase* Level::Stash() const {
    const int k = _game->CurrentStage();
    // Checked against the shared stage list itself, which can be emptied from outside while the
    // shelf lists keep their size.
    if (k < 0 || static_cast<size_t>(k) >= _stageInfos->size()) return nullptr;
    return (*_stageInfos)[static_cast<size_t>(k)].Stash.get();
}

bool Level::AnyMovingShelf() const {
    for (const ShelfBase* s : Shelves())
        if (s->Moving()) return true;
    return false;
}

bool Level::AnyHiddenShelf() const {
    for (const ShelfBase* s : Shelves())
        if (!s->IsShow()) return true;
    return false;
}

// Hidden shelves and the holding shelf count too, so a product left on either keeps the stage
// open. A missing stash counts as empty.
bool Level::IsFinished() const {
    const StashBase* stash = Stash();
    if (stash && stash->Count() != 0) return false;
    for (const ShelfBase* s : Shelves())
        if (!s->Empty()) return false;
    return true;
}

void Level::FillAllShelves() {
    // Copies: a listener must not be able to change what is being walked.
    const std::vector<ShelfBase*> shelves = Shelves();
    // The first pass is complete for all shelves before the second begins; merging the loops would
    // change the order in which the shelves are filled.
    for (ShelfBase* s : shelves) s->InitialFillShelf(true);
    for (ShelfBase* s : shelves) s->InitialFillShelf(false);
}

void Level::OnProductCollected(Product* product, float remainingProgress) {
    const StageShelves* stage = Current();
    if (!stage) return;
    // Only a shelf of the stage being played reacts as the product's own:
    // pushing and refilling another stage's shelf would strand the current
    // stash's products there.
    ShelfBase* own = product ? product->Shelf() : nullptr;
    if (own) {
        // The index alone proves nothing, since each stage counts from 0; the shelf at that place
        // must be the same object.
        const int i = own->Index();
        if (i < 0 || static_cast<size_t>(i) >= stage->list.size() || stage->list[static_cast<size_t>(i)] != own)
            own = nullptr;
    }
    if (own) {
        // The shelf that lost the product pushes first and then refills, until either step reports
        // that nothing more was done.
        while (own->PushProducts() && own->RefillShelf()) {
        }
    }
    // The other shelves refill first and push afterwards. Hidden ones are not refilled but still
    // learn the progress.
    for (ShelfBase* t : stage->list) {
        if (t == own) continue;
        if (t->IsShow()) {
            while (t->RefillShelf() && t->PushProducts()) {
            }
        }
        t->OnRemainProductChanged(remainingProgress);
    }
}

// Finds the stage by comparing the pointer at the shelf's own index in each list, so one look per
// stage is enough. Gives -1 for null or a shelf of another level.
int Level::StageIndexOf(const ShelfBase* shelf) const {
    if (!shelf) return -1;
    const int i = shelf->Index();
    for (size_t k = 0; k < _allShelves.size(); ++k) {
        const std::vector<ShelfBase*>& list = _allShelves[k].list;
        if (i >= 0 && static_cast<size_t>(i) < list.size() && list[static_cast<size_t>(i)] == shelf) return static_cast<int>(k);
    }
    return -1;
}

}  // namespace Orvel::Tessarine::GamePlay
