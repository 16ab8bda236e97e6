#include "src/gameplay/touch_input_reader.h"

#include "engine/core/layers.h"
#include "src/gameplay/game_log.h"
#include "src/gameplay/game_manager.h"

namespace Orvel::Tessarine::GamePlay {

unsigned TouchInputReader::ShelfLayerMask() {
    const int layer = engine::Layers::NameToLayer("Shelf");
    if (layer < 0 || layer > 31) {
        GameLog()->Error("TouchInputReader: no physics layer is named \"Shelf\"; taps are cast against layer 31 only");
        return 1u << 31;
    }
    return 1u << static_cast<unsigned>(layer);
}

void TouchInputReader::Awake() { _raycastLayerMask = ShelfLayerMask(); }

void TouchInputReader::Start() { _camera = engine::Camera::main(); }

bool TouchInputReader::RaycastShelf(const glm::vec2& screenPosition, engine::RaycastHit& hit) {
    hit = engine::RaycastHit{};
    engine::Camera* camera = _camera.get();
    if (!camera) camera = engine::Camera::main();
    if (!camera) return false;
    const engine::Ray ray = camera->ScreenPointToRay(glm::vec3(screenPosition, 0.0f));
    const int n = engine::Physics::RaycastNonAlloc(ray, _raycastHits.data(), MaxHits, MaxDistance, _raycastLayerMask,
                                                   true);
    if (n <= 0) return false;
    size_t best = 0;
    for (size_t i = 1; i < static_cast<size_t>(n); ++i)
        if (_raycastHits[best].distance > _raycastHits[i].distance) best = i;
    hit = _raycastHits[best];
    return true;
}

void TouchInputReader::OnPointerClick(engine::PointerEventData& e) {
    if (!_clickable) return;
    engine::RaycastHit hit;
    if (!RaycastShelf(e.position, hit)) return;
    GameManager::Instance()->OnShelfClicked(hit);
}

}  // namespace Orvel::Tessarine::GamePlay
