// TouchInputReader: the level's full-screen touch area turns a click into
// a ray from the main camera through the click, cast against the shelf tap
// boxes on the "Shelf" layer (200 units, at most 8 hits, the nearest wins,
// the first of equals), and hands the hit to GameManager::OnShelfClicked.
// A dialog over the level takes the click before it gets here.
//
//   auto* reader = touchArea->AddComponent<TouchInputReader>();   // on a raycast-target image
//   reader->Clickable(false);                                     // taps ignored
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/scene3d/camera.h"
#include "engine/scene3d/physics.h"
#include "engine/ui/event_data.h"

namespace Orvel::Tessarine::GamePlay {

class TouchInputReader : public engine::Component, public engine::IPointerClickHandler {
public:
    static constexpr float MaxDistance = 200.0f;
    static constexpr int MaxHits = 8;

    // The mask of the "Shelf" layer; layer 31 alone (logged) when no layer
    // has that name.
    static unsigned ShelfLayerMask();

    bool Clickable() const { return _clickable; }
    void Clickable(bool value) { _clickable = value; }
    unsigned RaycastLayerMask() const { return _raycastLayerMask; }

    // The nearest shelf hit under a screen point (pixels from the bottom
    // left); false, with hit cleared, when there is none.
    bool RaycastShelf(const glm::vec2& screenPosition, engine::RaycastHit& hit);

    void OnPointerClick(engine::PointerEventData& e) override;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Ref<engine::Camera> _camera;
    unsigned _raycastLayerMask = 0;
    bool _clickable = true;
    std::array<engine::RaycastHit, MaxHits> _raycastHits{};
};

}  // namespace Orvel::Tessarine::GamePlay
