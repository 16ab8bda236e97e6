/*
 * Builds a level's views strictly in order: the tray view is attached and fully loaded before the
 * shelf views are started.
 */
#include "src/gameplay/views/game_view.h"

namespace Orvel::Tessarine::GamePlay {

engine::Routine GameView::Load(std::vector<engine::Ref<ShelfPlaceHolder>> placeholders,
                               engine::Ref<engine::Transform> collectorRoot) {
    if (_loaded) co_return;
    // Holds a share of this view so it outlives the waits below, even if its owner lets go
    // meanwhile.
    const std::shared_ptr<ViewBase> keep = shared_from_this();
    _loaded = true;
    _collectorRoot = collectorRoot;
    _collectorView = std::make_shared<GamePlay::CollectorView>(_game->Collector());
    AddChild(_collectorView);
    engine::Routine collector = _collectorView->Load(collectorRoot);
    co_await std::move(collector);
    // Destroyed while the tray loaded: no level view is made.
    if (IsDestroyed()) co_return;
    _levelView = std::make_shared<GamePlay::LevelView>(_game->Level());
    AddChild(_levelView);
    engine::Routine level = _levelView->Load(std::move(placeholders));
    co_await std::move(level);
}

void GameView::OnDestroy() { ProductView::ClearProductViewCache(); }

}  // namespace Orvel::Tessarine::GamePlay
