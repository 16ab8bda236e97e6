/*
 * Finds the button by looking at the victory dialog first and then at the failure dialogs under
 * the root canvas, and turns it into a screen point. Both queries search afresh on each call and
 * keep nothing between calls. An ad can count as offered while its point is still refused, because
 * only the point query heeds the mask.
 */
#include "src/level_ui/offered_ad_button.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_frame.h"
#include "engine/ui/rect_transform.h"
#include "src/level_ui/failure_dialog.h"
#include "src/level_ui/victory_dialog.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"

namespace {

bool Usable(MButton* button) {
    return button && button->gameObject()->activeInHierarchy() && button->interactable();
}

}  // namespace

MButton* OfferedAdButton::Offered(bool& opening) {
    opening = false;
    if (VictoryControl* victory = VictoryControl::instance().get()) {
        MButton* ad = victory->adBtn ? victory->adBtn->GetComponent<MButton>() : nullptr;
        if (Usable(ad)) {
            opening = victory->_animationMask && victory->_animationMask->activeInHierarchy();
            return ad;
        }
    }
    auto* layers = Orvel::UI::Layer::LayerManager::Existing();
    engine::Canvas* canvas = layers ? layers->RootCanvas() : nullptr;
    if (!canvas) return nullptr;
    for (GameScene::FailureControl* failure : canvas->gameObject()->GetComponentsInChildren<GameScene::FailureControl>(false)) {
        // A failure dialog without a usable button does not end the search; the next one is tried.
        if (!Usable(failure->adBtn.get())) continue;
        opening = failure->maskObject && failure->maskObject->activeInHierarchy();
        return failure->adBtn.get();
    }
    return nullptr;
}

bool OfferedAdButton::AdOffered() const {
    bool opening = false;
    return Offered(opening) != nullptr;
}

bool OfferedAdButton::OfferedAdPoint(glm::vec2& screen) const {
    bool opening = false;
    MButton* button = Offered(opening);
    if (!button || opening) return false;
    auto* rt = dynamic_cast<engine::RectTransform*>(&button->transform());
    if (!rt) return false;
    // Runs before the rect is read, so the centre reflects the current layout.
    engine::ui::Refresh();
    screen = rt->GetScreenRect().center();
    return true;
}
