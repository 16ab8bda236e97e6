// The rate-us box of the win chain: five stars and a rate button that only
// four or five stars enable; rating sends the player to the application's
// store page (the "storePageUrl" setting, the app id as "id") and keeps the
// box from opening again ("RateUs_IsRate"). The game manager opens it on
// layer 3 and hands it the next step of the chain as CloseCall.
//
//   auto* box = SceneMgr::AddNode<IRateUsBox>("Prefabs/UI/GeneralPopBox/RateUsBox", 3);
//   box->CloseCall = [] { NextStep(); };
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"
#include "src/ui/mesh_effects.h"

class StarButton : public engine::Component {
public:
    int index = 0;
    std::function<void(int)> callback;
    engine::Ref<engine::Image> _starImage;

    // An empty sprite name leaves the star as it is.
    void ShowStar(const std::string& sprite, glm::vec4 color);

protected:
    void Start() override;
};

class RateUsBox : public Orvel::UI::Layer::LayerContent, public Orvel::Tessarine::GamePlay::IRateUsBox {
public:
    static constexpr const char* Path = "Prefabs/UI/GeneralPopBox/RateUsBox";

    // One star picture, lit gold or left grey.
    std::string normalStar = "ui_star";
    std::string shineStar = "ui_star";
    glm::vec4 normalColor{0.7f, 0.7f, 0.72f, 0.55f};
    glm::vec4 shineColor{1.0f, 0.8f, 0.2f, 1.0f};
    engine::Ref<engine::GameObject> _stars;
    engine::Ref<MButton> rateButton;
    engine::Ref<MButton> closeButton;
    std::vector<engine::Ref<StarButton>> starButtons;
    engine::Ref<UIGrayscaleImage> _grayscaleImage;
    int starIndex = 0;

    void UpdateShowStar(int index);
    void OnRateClick(MButton* button);
    void CloseBox();
    // The store page of the application; the argument is not used.
    static void DoGoStore(bool isRateScore);

protected:
    void Start() override;

private:
    bool _closed = false;
};
