// Screens in the harness: the root canvas of the main scene (a canvas scaled
// to the 1080 x 1920 reference by width, with the layer manager), SceneMgr's
// content loader, the stack layer 3 and the tips layer 5, as the start-up
// makes them; then screens opened by path and their parts found, clicked
// and read.
//
//   shelftest::World w;
//   shelftest::Screens screens(w);                     // 1080 x 1920 unless told
//   auto* box = screens.Open<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog", 3);
//   EXPECT_EQ(screens.Text(box, "Content"), "...");
//   EXPECT_TRUE(screens.Click(box, "BtnYes"));
//
// Header-only: it uses the game's UI, which the engine's tests do not link.
#pragma once

#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/ui/layer_manager.h"
#include "src/ui/scene_mgr.h"
#include "tests/support/world.h"

namespace shelftest {

class Screens {
public:
    explicit Screens(World& world, int width = 1080, int height = 1920) : world_(world) {
        world.SetScreenSize(width, height);
        engine::GameObject* root = engine::GameObject::Create("Canvas");
        root->UseTransform<engine::RectTransform>();
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::CanvasScaler>()->matchWidthOrHeight = 0.0f;
        lm_ = root->AddComponent<Orvel::UI::Layer::LayerManager>();
        lm_->AddLayerLoader(&SceneMgr::LayerLoader);
        lm_->CreateLayer(3, std::make_unique<Orvel::UI::Layer::StackLayerController>());
        lm_->CreateLayer(5);
        engine::Canvas::UpdateRootCanvases();
        SceneMgr::SetBasicValues(&root->transform());
        world.Step();  // layer sorting takes effect at the end of the frame
    }

    Orvel::UI::Layer::LayerManager* layers() const { return lm_; }

    // SceneMgr::AddNode: the content (or its T) on layer, null when the
    // template is missing.
    template <class T = Orvel::UI::Layer::LayerContent>
    T* Open(const std::string& path, int layer) {
        return SceneMgr::AddNode<T>(path, layer);
    }

    engine::GameObject* Part(engine::Component* screen, const std::string& name) const {
        return screen ? World::FindPart(screen->gameObject(), name) : nullptr;
    }
    std::string Text(engine::Component* screen, const std::string& name) const {
        return World::TextOf(Part(screen, name));
    }
    bool Click(engine::Component* screen, const std::string& name) { return world_.Click(Part(screen, name)); }
    bool Active(engine::Component* screen, const std::string& name) const {
        engine::GameObject* part = Part(screen, name);
        return part && part->activeInHierarchy();
    }

private:
    World& world_;
    Orvel::UI::Layer::LayerManager* lm_ = nullptr;
};

}  // namespace shelftest
