// GameView: the root of one level's views, the collector view and the
// level view of the current stage. It loads once; destroying it empties the
// product-view cache, so the next level makes new product views.
//
//   auto view = std::make_shared<GameView>(game);
//   co_await view->Load(stage.Shelves, collectorRoot);   // a routine
//   view->Update(dt);                                     // each frame
#pragma once

#include <memory>
#include <vector>

#include "src/gameplay/game.h"
#include "src/gameplay/views/collector_view.h"
#include "src/gameplay/views/level_view.h"
#include "src/gameplay/views/view_base.h"

namespace Orvel::Tessarine::GamePlay {

class GameView : public ViewBase {
public:
    explicit GameView(std::shared_ptr<GamePlay::Game> game) : _game(std::move(game)) {}

    GamePlay::Game* Game() const { return _game.get(); }
    engine::Transform* CollectorRoot() const { return _collectorRoot.get(); }
    GamePlay::CollectorView* CollectorView() const { return _collectorView.get(); }
    GamePlay::LevelView* LevelView() const { return _levelView.get(); }
    bool Loaded() const { return _loaded; }

    // A second load of a loaded view does nothing.
    engine::Routine Load(std::vector<engine::Ref<ShelfPlaceHolder>> placeholders,
                         engine::Ref<engine::Transform> collectorRoot);

    void OnDestroy() override;

private:
    std::shared_ptr<GamePlay::Game> _game;
    engine::Ref<engine::Transform> _collectorRoot;
    std::shared_ptr<GamePlay::CollectorView> _collectorView;
    std::shared_ptr<GamePlay::LevelView> _levelView;
    bool _loaded = false;
};

}  // namespace Orvel::Tessarine::GamePlay
