/*
 * Runs a star dialog from the first tap to the next step of its caller. BuildRateUsBox creates the
 * nodes and fills the box's references, which Start needs in order to wire the buttons. A star tap
 * travels through StarButton's callback to UpdateShowStar, which recolours the row and switches
 * the rate button. Both buttons end in CloseBox, where _closed lets the closing work and CloseCall
 * run once.
 */
#include "src/home/rate_us_box.h"

#include "engine/core/template.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/core/storage_mgr.h"
#include "src/service/log_event.h"
#include "src/ui/dialog_base.h"
#include "src/ui/hud_parts.h"

void StarButton::ShowStar(const std::string& sprite, glm::vec4 color) {
    if (sprite.empty() || !_starImage) return;
    _starImage->sprite = sprite;
    _starImage->color = color;
}

void StarButton::Start() {
    if (auto* button = gameObject()->GetComponent<MButton>()) {
        engine::Ref<StarButton> self(this);
        // The callback is looked up at tap time, so it does not matter whether RateUsBox::Start
        // sets it before or after this runs. The handle guards against a star that is already
        // gone.
        button->onClick.Add([self](MButton*) {
            if (StarButton* s = self.get(); s && s->callback) s->callback(s->index);
        });
    }
}

void RateUsBox::Start() {
    if (rateButton) _grayscaleImage = rateButton->gameObject()->GetComponent<UIGrayscaleImage>();
    starButtons.clear();
    if (engine::GameObject* stars = _stars.get())
        for (size_t i = 0; i < stars->childCount(); ++i) {
            auto* star = stars->child(i)->GetComponent<StarButton>();
            if (!star) continue;
            // This child position is later used as a position in starButtons, so each child of the
            // stars node must carry a StarButton, as the builder arranges.
            star->index = static_cast<int>(i);
            engine::Ref<RateUsBox> self(this);
            star->callback = [self](int index) {
                if (RateUsBox* box = self.get()) box->UpdateShowStar(index);
            };
            starButtons.emplace_back(star);
        }
    if (rateButton) rateButton->onClick.Add(engine::Delegate<void(MButton*)>(this, &RateUsBox::OnRateClick));
    if (closeButton) closeButton->onClick.Add([self = engine::Ref<RateUsBox>(this)](MButton*) {
        if (RateUsBox* box = self.get()) box->CloseBox();
    });
    LogEvent::I().Track("Rate_Us_Open").CommonAttr(true).Send(false);
}

void RateUsBox::UpdateShowStar(int index) {
    // Indices start at 0: the fourth star is index 3 and enables the button, the third is index 2
    // and does not.
    const bool enabled = index > 2;
    if (rateButton) rateButton->SetInteractable(enabled);
    if (_grayscaleImage) _grayscaleImage->SetGrayscale(!enabled);
    if (index < 0 || index >= static_cast<int>(starButtons.size())) return;
    starIndex = index;
    // A tap on index 3 lights stars 0 to 3 and returns star 4 to normal, so a lower second choice
    // also puts lit stars out.
    for (int i = 0; i < static_cast<int>(starButtons.size()); ++i)
        if (StarButton* star = starButtons[i].get()) star->ShowStar(i <= index ? shineStar : normalStar, i <= index ? shineColor : normalColor);
}

void RateUsBox::OnRateClick(MButton* /*button*/) {
    // A second tap while the box goes sends the player nowhere twice.
    if (_closed) return;
    // Stored before the store page opens, because opening it can send the game to the background.
    StorageMgr::SetBool("RateUs_IsRate", true);
    if (starIndex > 2) DoGoStore(true);
    CloseBox();
}

void RateUsBox::DoGoStore(bool /*isRateScore*/) {
    const std::string page = engine::settings::String("storePageUrl", "");
    // Without a configured page nothing opens, and OnRateClick still goes on to close the box.
    if (page.empty()) return;
    // The id is appended with "?", so the setting must hold an address without a query of its own.
    engine::Device::Current().OpenUrl(page + "?id=" + engine::settings::String("applicationId", "com.tessarine.shelf"));
}

void RateUsBox::CloseBox() {
    // A second tap while the box goes runs nothing twice.
    if (_closed) return;
    // Set before Close, so a call that comes back in while closing returns at once. Members are
    // still read after Close, which therefore must not free the box on the spot.
    _closed = true;
    Close();
    LogEvent::I().Track("Rate_Us_Close").Add("StarNum", starIndex).CommonAttr(true).Send(false);
    if (CloseCall) {
        // Moved to a local first, so the function stays alive while it runs even if it frees the
        // box or sets a new CloseCall. The explicit null is needed because a moved-from
        // std::function has no defined content.
        std::function<void()> next = std::move(CloseCall);
        CloseCall = nullptr;
        next();
    }
}

namespace {

using engine::GameObject;
using namespace HudParts;

ButtonStyle Round() {
    ButtonStyle style;
    style.sprite = "ui_btn_round";
    return style;
}

void BuildRateUsBox(GameObject& root) {
    Stretch(root);
    Mask(root, 0.8f);
    GameObject* panel = Panel(root, {900, 760}, {0, 0});
    TextNode("Title", panel, {800, 100}, {0, 280}, "Enjoying the game?", 60, kTitle);
    TextNode("Content", panel, {800, 80}, {0, 170}, "Tap a star to rate us", 40, kBody);
    GameObject* stars = Node("Stars", panel, {800, 140}, {0, 30});
    // Added before the stars are built, because they take their sprite and colour from its
    // defaults.
    auto* box = root.AddComponent<RateUsBox>();
    for (int i = 0; i < 5; ++i) {
        // The x positions run -320, -160, 0, 160, 320, which centres the five stars in the row.
        GameObject* star = Node("Star" + std::to_string(i + 1), stars, {130, 130}, {-320.0f + 160.0f * i, 0});
        engine::Image* image = Picture(star, box->normalStar, kWhite, true);
        star->AddComponent<MButton>();
        auto* sb = star->AddComponent<StarButton>();
        sb->_starImage = image;
        sb->ShowStar(box->normalStar, box->normalColor);
    }
    MButton* rate = Button(panel, "BtnRate", {420, 140}, {0, -220}, kGreen, "Rate", nullptr, kDialogButton);
    // The grey-out image replaces the plain one.
    engine::GameObject* rateGo = rate->gameObject();
    engine::Image* plain = rateGo->GetComponent<engine::Image>();
    // Copied out because the plain image is destroyed on the next line; it has to be gone before
    // the grey-out image takes its place on the same node.
    const std::string sprite = plain->sprite;
    engine::DestroyImmediate(plain);
    auto* grey = rateGo->AddComponent<UIGrayscaleImage>();
    grey->sprite = sprite;
    grey->type = kSliced;
    grey->color = kGreen;
    MButton* close = Button(panel, "BtnClose", {110, 110}, {400, 330}, kRed, "X", nullptr, Round());
    box->_stars = stars;
    box->rateButton = rate;
    box->closeButton = close;
    // No star chosen yet: the button waits grey.
    rate->SetInteractable(false);
    grey->SetGrayscale(true);
}

const engine::TemplateRegistration rateUsBox(RateUsBox::Path, BuildRateUsBox);

}  // namespace
