// LevelView: the shelf views of the current stage, one per shelf in the
// stage's shelf order, loaded one after the other. A stage change loads it
// again with the next stage's placeholders: the shelf views of the stage
// before are destroyed then, with their handlers and their product views'
// models, so nothing of a finished stage keeps listening or holding assets.
//
//   auto level = std::make_shared<LevelView>(game->Level());
//   gameView->AddChild(level);
//   co_await level->Load(stageInfo.Shelves);    // a routine
#pragma once

#include <memory>
#include <vector>

#include "src/gameplay/level.h"
#include "src/gameplay/views/shelf_view.h"
#include "src/gameplay/views/view_base.h"

namespace Orvel::Tessarine::GamePlay {

class LevelView : public ViewBase {
public:
    explicit LevelView(GamePlay::Level* level) : _level(level) {}

    GamePlay::Level* Level() const { return _level; }
    // In load order.
    const std::vector<std::shared_ptr<ShelfView>>& ShelfViews() const { return _shelfViews; }

    // Shelf i of the stage on placeholder i, then the shelves without one
    // under the first placeholder's parent.
    engine::Routine Load(std::vector<engine::Ref<ShelfPlaceHolder>> placeholders);
    // Takes the shelf views out and destroys them. Product views still
    // running under them (a merge not yet ended) move here, to end and die
    // as they would have.
    void RemoveAllChild();

private:
    GamePlay::Level* _level;
    std::vector<std::shared_ptr<ShelfView>> _shelfViews;
};

}  // namespace Orvel::Tessarine::GamePlay
