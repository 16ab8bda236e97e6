/*
 * Checks that a canvas's registry follows its graphics as they are enabled, disabled, reparented
 * or destroyed, and that pointer hit tests depend on that registry. Each test builds its own
 * World, makes canvases and boxes through the fixture, changes something and compares what the
 * canvases hold. Registration changes are checked with no frame in between, while anything passed
 * to Destroy is checked after one step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

using engine::Canvas;
using engine::GameObject;
using engine::Graphic;
using engine::GraphicRegistry;
using uitest::MakeBox;
using uitest::MakeCanvas;

namespace {

// Keeps the registry's order, so the comparisons fail on a wrong order as well as on a wrong set.
// The component is passed on unchecked, so call this only on objects that still have a Canvas.
std::vector<Graphic*> Held(GameObject* canvas) {
    return GraphicRegistry::GetGraphicsForCanvas(canvas->GetComponent<Canvas>());
}

Graphic* G(GameObject* go) { return go->GetComponent<Graphic>(); }

TEST(GraphicRegistry, FollowsTheGraphicsLifecycleAndItsCanvas) {
    shelftest::World w;
    GameObject* a = MakeCanvas("A");
    GameObject* b = MakeCanvas("B");
    GameObject* box = MakeBox(a, "Box", 0, 0, 10, 10);
    GameObject* other = MakeBox(a, "Other", 0, 0, 10, 10);
    EXPECT_EQ(Held(a), (std::vector<Graphic*>{G(box), G(other)}));
    EXPECT_EQ(G(box)->registeredCanvas(), a->GetComponent<Canvas>());

    G(box)->SetEnabled(false);
    EXPECT_EQ(Held(a), (std::vector<Graphic*>{G(other)}));
    // The component goes back on before the object goes off, so the next removal comes from
    // SetActive alone.
    G(box)->SetEnabled(true);
    box->SetActive(false);
    EXPECT_EQ(Held(a), (std::vector<Graphic*>{G(other)}));
    box->SetActive(true);
    // Coming back appends: Box was first at the start and now follows Other.
    EXPECT_EQ(Held(a), (std::vector<Graphic*>{G(other), G(box)}));

    box->SetParent(b);  // moved away: out of A's, into B's
    EXPECT_EQ(Held(a), (std::vector<Graphic*>{G(other)}));
    EXPECT_EQ(Held(b), (std::vector<Graphic*>{G(box)}));

    GameObject* loose = MakeBox(nullptr, "Loose", 0, 0, 10, 10);  // no canvas: in no registry
    EXPECT_EQ(G(loose)->registeredCanvas(), nullptr);
    loose->SetParent(a);
    EXPECT_EQ(G(loose)->registeredCanvas(), a->GetComponent<Canvas>());

    engine::Destroy(other);
    w.Step(1);
    EXPECT_EQ(Held(a), (std::vector<Graphic*>{G(loose)}));
    engine::Destroy(a->GetComponent<Canvas>());  // no canvas left above: no stale link to the freed one
    w.Step(1);
    EXPECT_EQ(G(loose)->registeredCanvas(), nullptr);
}

TEST(GraphicRegistry, NestedCanvasesTakeTheirGraphicsAndHandThemBack) {
    shelftest::World w;
    GameObject* outer = MakeCanvas("Outer");
    // Made with false, Panel appears in no held list, so Outer's list can be empty while Panel
    // still sits under it.
    GameObject* panel = MakeBox(outer, "Panel", 0, 0, 100, 100, false);
    GameObject* inner = MakeBox(panel, "Inner", 0, 0, 10, 10);
    GameObject* deep = MakeBox(inner, "Deep", 0, 0, 10, 10);

    auto* nested = panel->AddComponent<Canvas>();  // a canvas added above takes what it covers
    EXPECT_EQ(G(inner)->registeredCanvas(), nested);
    EXPECT_EQ(G(deep)->registeredCanvas(), nested);
    EXPECT_TRUE(Held(outer).empty());

    // A disabled canvas holds nothing back: the graphics go to the next canvas above, parent
    // before child.
    nested->SetEnabled(false);
    EXPECT_EQ(Held(outer), (std::vector<Graphic*>{G(inner), G(deep)}));
    nested->SetEnabled(true);
    EXPECT_TRUE(Held(outer).empty());

    engine::Destroy(nested);
    w.Step(1);
    EXPECT_EQ(G(deep)->registeredCanvas(), outer->GetComponent<Canvas>());
}

TEST(GraphicRegistry, HitTestSkipsWhatNoRegistryHolds) {
    shelftest::World w;
    GameObject* canvas = MakeCanvas("C");
    GameObject* below = MakeBox(canvas, "Below", 100, 100, 200, 200);
    // Same rectangle as Below, so the point 150,150 lies in both and the later sibling wins.
    GameObject* above = MakeBox(canvas, "Above", 100, 100, 200, 200);
    auto& es = engine::Service<engine::EventSystem>::Get();
    EXPECT_EQ(es.Raycast({150, 150}), above);

    GraphicRegistry::UnregisterGraphicForCanvas(canvas->GetComponent<Canvas>(), G(above));
    // The flag is still set, so the next hit on Below is due to the registry and not to
    // raycastTarget.
    EXPECT_TRUE(G(above)->raycastTarget);
    EXPECT_EQ(es.Raycast({150, 150}), below);
    GraphicRegistry::UnregisterGraphicForCanvas(canvas->GetComponent<Canvas>(), G(above));  // twice: no effect
    EXPECT_EQ(Held(canvas), (std::vector<Graphic*>{G(below)}));

    G(above)->SetEnabled(false);  // enabling again puts it back
    G(above)->SetEnabled(true);
    EXPECT_EQ(es.Raycast({150, 150}), above);
}

}  // namespace
