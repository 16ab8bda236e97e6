/*
 * Tests the manager that stacks UI layers and the controllers deciding what happens when a content
 * is added to or closed on a layer. Contents are opened by path through a loader that builds
 * Dialog objects. Dialogs and the manager's two events all append to one shared trace, so a test
 * can compare the exact order of callbacks across objects. Tests clear the trace after their setup
 * calls to see only the step of interest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "src/ui/layer_manager.h"
#include "tests/support/world.h"

using namespace Orvel::UI::Layer;
using engine::GameObject;

namespace {

// Global because the dialogs are created inside the loader and have no link to the fixture. SetUp
// empties it, or entries from an earlier test would remain.
std::vector<std::string> g_trace;

// Each override records its name before calling the base, so whatever the base call sets off
// appears later in the trace.
class Dialog : public LayerContent {
public:
    void OnShown() override {
        g_trace.push_back(name() + ".shown");
        LayerContent::OnShown();
    }
    void OnHide() override {
        g_trace.push_back(name() + ".hide");
        LayerContent::OnHide();
    }
    void OnClose() override {
        g_trace.push_back(name() + ".close");
        LayerContent::OnClose();
    }
};

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace.clear();
        GameObject* root = GameObject::Create("Canvas");
        root->UseTransform<engine::RectTransform>();
        root->AddComponent<engine::Canvas>();
        lm = root->AddComponent<LayerManager>();
        lm->ContentAddedEvent.Add([](LayerControllerBase* c, LayerContent* x) {
            g_trace.push_back("added(" + std::to_string(c->Layer) + "," + x->name() + ")");
        });
        lm->ContentClosedEvent.Add(
            [](LayerControllerBase* c) { g_trace.push_back("closed(" + std::to_string(c->Layer) + ")"); });
        // Accepts only paths starting with "Prefabs/UI/" and drops those 11 characters, so
        // "Prefabs/UI/Home" creates an object named "Home" under the layer's root. Returning null
        // means that this loader does not know the path.
        lm->AddLayerLoader([](const std::string& path, LayerManager::ContentLayer& layer) -> GameObject* {
            if (path.rfind("Prefabs/UI/", 0) != 0) return nullptr;
            GameObject* go = GameObject::Create(path.substr(11), layer.Root.get());
            go->AddComponent<Dialog>();
            return go;
        });
    }
    LayerContent* Open(int layer, const std::string& name) { return lm->LoadContent(layer, "Prefabs/UI/" + name); }
    bool Alive(const std::string& path) { return world.Find(path) != nullptr; }

    shelftest::World world;
    LayerManager* lm = nullptr;
};

// Layer 0 holds one content at a time: opening Shop first closes Home, and only then is Shop
// announced. A path that no loader resolves returns null and leaves Shop current, so a failed load
// does not cost the open content.
TEST_F(LayersTest, DefaultLayerReplacesTheCurrentContentClosedBeforeAdded) {
    Open(0, "Home");
    g_trace.clear();
    engine::Ref<LayerContent> shop(Open(0, "Shop"));
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Home.close", "closed(0)", "added(0,Shop)"}));
    // Destruction is checked after a frame, since the closed object need not disappear within the
    // call.
    world.Step();
    EXPECT_FALSE(Alive("Home"));
    EXPECT_EQ(lm->GetLayerController(0)->CurrentContent(), shop.get());
    EXPECT_EQ(lm->LoadContent(0, "Unknown/Path"), nullptr);  // no loader resolves it
    EXPECT_EQ(lm->GetLayerController(0)->CurrentContent(), shop.get());
}

// Only the top of a stack is active. Closing B from the middle raises no shown event, because the
// top has not changed. When C closes, A is next in line as B is gone, so A is shown.
TEST_F(LayersTest, StackHidesShowsAndClosesAMiddleContent) {
    lm->CreateLayer(3, std::make_unique<StackLayerController>());
    LayerContent* a = Open(3, "A");
    LayerContent* b = Open(3, "B");
    LayerContent* c = Open(3, "C");
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_TRUE(c->gameObject()->activeSelf());
    g_trace.clear();
    b->Close();  // the middle one: the top stays shown, the bottom hidden
    EXPECT_EQ(g_trace, (std::vector<std::string>{"B.close", "closed(3)"}));
    b->Close();  // closing twice does nothing
    EXPECT_EQ(g_trace.size(), 2u);
    EXPECT_TRUE(c->gameObject()->activeSelf());
    EXPECT_FALSE(a->gameObject()->activeSelf());
    g_trace.clear();
    c->Close();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"C.close", "closed(3)", "A.shown"}));
    EXPECT_TRUE(a->gameObject()->activeSelf());

    auto* stack = dynamic_cast<StackLayerController*>(lm->GetLayerController(3));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->CurrentContentUnsafe(), a);
    a->Close();
    // The two accessors differ on an empty stack: this one returns null and the Unsafe one throws.
    EXPECT_EQ(stack->CurrentContent(), nullptr);
    EXPECT_THROW(stack->CurrentContentUnsafe(), engine::Failure);
}

TEST_F(LayersTest, CloseAllRaisesOneEventAndLayersKeepTheirFirstController) {
    lm->CreateLayer(3, std::make_unique<StackLayerController>());
    Open(3, "A");
    Open(3, "B");
    g_trace.clear();
    lm->GetLayerController(3)->CloseAll();
    // Contents close from the bottom up with a single event at the end, and A is not shown in
    // between when B closes.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A.close", "B.close", "closed(3)"}));

    lm->CreateLayer(5);
    // The second call for layer 5 must not replace its controller, so the stack controller passed
    // here is ignored and the default one remains.
    lm->CreateLayer(5, std::make_unique<StackLayerController>());
    EXPECT_NE(dynamic_cast<DefaultLayerController*>(lm->GetLayerController(5)), nullptr);
    EXPECT_EQ(lm->GetLayerController(9), nullptr);
    EXPECT_NE(lm->gameObject()->Find("Layer:3(*)"), nullptr);
}

TEST_F(LayersTest, VisibilityNeedsAShownRootAndAContentAndSortingWaitsForTheFrameEnd) {
    // The root's canvas gets its sorting only once the frame has run, with the layer number as its
    // order. Code that reads sortingOrder right after CreateLayer sees the old state.
    LayerManager::ContentLayer& tip = lm->CreateLayer(5, "Tip", nullptr);
    auto* canvas = tip.Root->GetComponent<engine::Canvas>();
    EXPECT_FALSE(canvas->overrideSorting);
    world.Step();
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 5);
    EXPECT_EQ(tip.Root->name(), "Layer:5(Tip)");

    EXPECT_FALSE(lm->IsLayerVisible(5));  // shown, empty
    Open(5, "Toast");
    EXPECT_TRUE(lm->IsLayerVisible(5));
    lm->SetLayerVisible(5, false);
    EXPECT_FALSE(lm->IsLayerVisible(5));  // holds a content, hidden
    EXPECT_FALSE(lm->IsLayerVisible(7));  // never created
}

TEST_F(LayersTest, ContentWithoutALayerClosesItselfAndTheCloserClosesItsContent) {
    // This dialog was not opened through the manager and its layer 8 does not exist, so Close runs
    // its own OnClose but no closed event follows.
    GameObject* loose = GameObject::Create("Loose");
    auto* content = loose->AddComponent<Dialog>();
    content->Layer = 8;
    content->Close();
    EXPECT_EQ(g_trace, std::vector<std::string>{"Loose.close"});

    lm->CreateLayer(3, std::make_unique<StackLayerController>());
    LayerContent* dlg = Open(3, "Dlg");
    // The closer sits on a child of the dialog, so one click must run the added action and also
    // close the content above it.
    GameObject* button = GameObject::Create("CloseButton", dlg->gameObject());
    button->AddComponent<engine::Button>();
    auto* closer = button->AddComponent<LayerContentCloser>();
    int actions = 0;
    closer->_onClose.Add([&] { ++actions; });
    g_trace.clear();
    button->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Dlg.close", "closed(3)"}));
}

}  // namespace
