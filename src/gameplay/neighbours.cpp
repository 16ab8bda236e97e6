#include "src/gameplay/neighbours.h"

#include "engine/core/kernel.h"

namespace Orvel::Tessarine::GamePlay {

namespace {

template <class I>
std::shared_ptr<I>& Slot() {
    static std::shared_ptr<I> slot;
    static bool registered = (engine::RegisterReset([] { Slot<I>().reset(); }), true);
    (void)registered;
    return slot;
}

template <class I>
I& Current() {
    static I fallback;
    std::shared_ptr<I>& s = Slot<I>();
    return s ? *s : fallback;
}

}  // namespace

IGoldProductManager& GamePlayNeighbours::GoldProductManager() { return Current<IGoldProductManager>(); }
IReviveController& GamePlayNeighbours::ReviveController() { return Current<IReviveController>(); }
ILevelAnalytics& GamePlayNeighbours::Analytics() { return Current<ILevelAnalytics>(); }

void GamePlayNeighbours::SetGoldProductManager(std::shared_ptr<IGoldProductManager> service) {
    Slot<IGoldProductManager>() = std::move(service);
}
void GamePlayNeighbours::SetReviveController(std::shared_ptr<IReviveController> service) {
    Slot<IReviveController>() = std::move(service);
}
void GamePlayNeighbours::SetAnalytics(std::shared_ptr<ILevelAnalytics> service) { Slot<ILevelAnalytics>() = std::move(service); }

}  // namespace Orvel::Tessarine::GamePlay
