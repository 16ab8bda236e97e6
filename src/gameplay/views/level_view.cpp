/*
 * Pairs the shelves of a level with scene placeholders by index and loads one shelf view after the
 * other. Each load starts by clearing the shelf views left from the load before, so it can be
 * repeated. A shelf view is listed and attached once its own load has ended.
 */
#include "src/gameplay/views/level_view.h"

#include "src/gameplay/game_log.h"

namespace Orvel::Tessarine::GamePlay {

void LevelView::RemoveAllChild() {
    if (_shelfViews.empty()) return;
    for (const std::shared_ptr<ShelfView>& shelf : _shelfViews) {
        // A copy, because AddChild takes children over while the loop runs.
        const std::vector<std::shared_ptr<ViewBase>> children = shelf->ChildViews();
        for (const std::shared_ptr<ViewBase>& child : children)
            if (!child->Dead() && !child->IsDestroyed()) AddChild(child);
        RemoveChild(shelf.get());
        shelf->Destroy();
    }
    _shelfViews.clear();
}

engine::Routine LevelView::Load(std::vector<engine::Ref<ShelfPlaceHolder>> placeholders) {
    const std::shared_ptr<ViewBase> keep = shared_from_this();
    RemoveAllChild();
    const std::vector<ShelfBase*> shelves = _level ? _level->Shelves() : std::vector<ShelfBase*>();
    if (placeholders.size() > shelves.size())
        GameLog()->Error("LevelView.Load: {0} placeholders for {1} shelves; the extra placeholders get no view",
                         placeholders.size(), shelves.size());
    size_t i = 0;
    for (; i < placeholders.size() && i < shelves.size(); ++i) {
        auto view = std::make_shared<ShelfView>(shelves[i]);
        engine::Routine load = view->Load(this, placeholders[i]);
        co_await std::move(load);
        if (IsDestroyed()) co_return;
        _shelfViews.push_back(view);
        AddChild(view);
    }
    engine::Ref<engine::Transform> root;
    // With 3 placeholders and 5 shelves, shelves 3 and 4 go under the parent of placeholder 0.
    // Without a first placeholder root stays empty.
    if (!placeholders.empty() && placeholders[0]) root = placeholders[0]->transform().parent();
    for (; i < shelves.size(); ++i) {
        auto view = std::make_shared<ShelfView>(shelves[i]);
        engine::Routine load = view->Load(this, root);
        co_await std::move(load);
        if (IsDestroyed()) co_return;
        _shelfViews.push_back(view);
        AddChild(view);
    }
}

}  // namespace Orvel::Tessarine::GamePlay
