/*
 * Checks how anchors, pivot, size and anchored position combine into a rect, and how that rect
 * reacts when a parent, a pivot or a plain transform changes. MakeParent and MakeChild build small
 * trees whose results can be worked out by hand, mostly without a canvas, so that screen and world
 * coordinates agree. The later tests add a scaled canvas and rotations. Changes are read back
 * straight away, with no frame run in between.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/rect_expect.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::Rect;
using shelftest::ExpectRect;
using engine::RectTransform;
using uitest::RT;

namespace {

// The tolerance absorbs float rounding from the chained transforms, which an exact comparison
// would trip over.
void ExpectVec(const glm::vec2& v, const glm::vec2& want) {
    EXPECT_NEAR(v.x, want.x, 1e-3f);
    EXPECT_NEAR(v.y, want.y, 1e-3f);
}

// A 400 x 200 parent centred on the origin: its rect is (-200, -100)..(200, 100).
GameObject* MakeParent() {
    GameObject* p = GameObject::Create("P");
    RT(p).SetSizeDelta({400, 200});
    return p;
}

// The size is added to the span between the anchors, so it equals the real size only where they
// coincide. Under the 400 x 200 parent, full stretch with (-20, -40) gives 380 x 160.
GameObject* MakeChild(GameObject* parent, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pivot, glm::vec2 size,
                      glm::vec2 pos) {
    GameObject* c = GameObject::Create("C", parent);
    auto& rt = RT(c);
    rt.SetAnchorMin(aMin);
    rt.SetAnchorMax(aMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(pos);
    return c;
}

TEST(RectTransform, AnchorsPivotAndSizePlaceTheRect) {
    struct Case {
        const char* name;
        // Take the top-left case: its anchor is the parent's corner (-200, 100), and the position
        // (5, -5) puts the pivot at (-195, 95). With the pivot at the rect's own top left, 80 x 30
        // extends right and down, so the lower-left corner is (-195, 65).
        glm::vec2 aMin, aMax, pivot, size, pos;
        Rect local;   // rect()
        Rect world;   // world corners' bounds
    };
    const Case cases[] = {
        {"centred point", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {10, 20}, {-50, -25, 100, 50}, {-40, -5, 100, 50}},
        {"full stretch", {0, 0}, {1, 1}, {.5f, .5f}, {-20, -40}, {0, 0}, {-190, -80, 380, 160}, {-190, -80, 380, 160}},
        {"top-left", {0, 1}, {0, 1}, {0, 1}, {80, 30}, {5, -5}, {0, -30, 80, 30}, {-195, 65, 80, 30}},
        {"bottom strip", {0, 0}, {1, 0}, {.5f, 0}, {0, 40}, {0, 10}, {-200, 0, 400, 40}, {-200, -90, 400, 40}},
        {"right edge", {1, .5f}, {1, .5f}, {1, .5f}, {60, 60}, {-10, 0}, {-60, -30, 60, 60}, {130, -30, 60, 60}},
    };
    shelftest::World w;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameObject* c = MakeChild(MakeParent(), k.aMin, k.aMax, k.pivot, k.size, k.pos);
        ExpectRect(RT(c).rect(), k.local);
        ExpectRect(RT(c).GetScreenRect(), k.world);
        ExpectVec(RT(c).anchoredPosition(), k.pos);
        EXPECT_TRUE(RT(c).Contains(k.world.center()));
        EXPECT_FALSE(RT(c).Contains(k.world.max() + glm::vec2(1, 1)));
    }
}

TEST(RectTransform, OffsetsAndSizeFollowAuthoringRules) {
    shelftest::World w;
    GameObject* c = MakeChild(MakeParent(), {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    auto& rt = RT(c);
    // Offsets are distances from the anchored corners, and the other values follow from them. The
    // size is (-30, -40) - (10, 20) = (-40, -60), and the position is the lower offset plus pivot
    // times size: 10 - 20 = -10 and 20 - 30 = -10.
    rt.SetOffsetMin({10, 20});
    rt.SetOffsetMax({-30, -40});
    ExpectVec(rt.sizeDelta(), {-40, -60});
    ExpectVec(rt.anchoredPosition(), {-10, -10});
    ExpectVec(rt.offsetMin(), {10, 20});
    ExpectVec(rt.offsetMax(), {-30, -40});
    ExpectRect(rt.GetScreenRect(), Rect::MinMax({-190, -80}, {170, 60}));

    rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(rt.rect().width, 100);
    // The anchors span 400, so a width of 100 is stored as 100 - 400.
    EXPECT_FLOAT_EQ(rt.sizeDelta().x, -300);

    // A new pivot keeps the anchored position, so the rect moves around it.
    rt.SetPivot({0, 0});
    ExpectVec(rt.anchoredPosition(), {-10, -10});
    // The position is now measured from the parent's lower-left corner (-200, -100), because the
    // reference point between stretched anchors moves with the pivot. Adding (-10, -10) gives the
    // new lower-left corner.
    ExpectVec(glm::vec2(rt.WorldCorners()[0]), {-210, -110});
}

TEST(RectTransform, NestedRectsFollowTheirParentsSize) {
    shelftest::World w;
    GameObject* p = MakeParent();
    GameObject* stretch = MakeChild(p, {0, 0}, {1, 1}, {.5f, .5f}, {-20, -40}, {0, 0});
    GameObject* half = MakeChild(stretch, {0, 0}, {.5f, 1}, {0, 0}, {0, 0}, {0, 0});
    GameObject* pinned = MakeChild(p, {1, .5f}, {1, .5f}, {1, .5f}, {60, 60}, {-10, 0});
    ExpectRect(RT(half).GetScreenRect(), Rect::MinMax({-190, -80}, {0, 80}));

    RT(p).SetSizeDelta({800, 200});
    // The change passes through two levels: the stretched middle rect becomes -390..390 wide, and
    // its left half ends at 0 as before.
    ExpectRect(RT(half).GetScreenRect(), Rect::MinMax({-390, -80}, {0, 80}));
    // The pinned child keeps its anchored position and moves with the edge.
    ExpectVec(RT(pinned).anchoredPosition(), {-10, 0});
    ExpectRect(RT(pinned).GetScreenRect(), Rect::MinMax({330, -30}, {390, 30}));
    // Moved through the plain Transform API: its anchored position follows.
    p->transform().SetLocalPosition({1000, 500, 0});
    ExpectRect(RT(pinned).GetScreenRect(), Rect::MinMax({1330, 470}, {1390, 530}));
}

TEST(RectTransform, TransformMovesAndReparentingKeepTheRightThing) {
    shelftest::World w;
    GameObject* p = MakeParent();
    GameObject* c = MakeChild(p, {1, 1}, {1, 1}, {.5f, .5f}, {20, 20}, {-10, -10});
    c->transform().SetLocalPosition({100, 50, 0});
    ExpectVec(RT(c).anchoredPosition(), {-100, -50});  // from the top-right anchor (200, 100)

    GameObject* q = GameObject::Create("Q");
    RT(q).SetSizeDelta({100, 100});
    q->transform().SetLocalPosition({300, 0, 0});
    // The anchored position is what stays, not the raw local position. The new parent's top-right
    // anchor is at (50, 50), so (-100, -50) from there is now local (-50, 0).
    c->SetParent(q, false);  // local values stay: so does the anchored position
    ExpectVec(RT(c).anchoredPosition(), {-100, -50});
    ExpectVec(glm::vec2(c->transform().localPosition()), {-50, 0});

    c->SetParent(p, true);  // the world position stays
    ExpectVec(glm::vec2(c->transform().position()), {250, 0});
    // World (250, 0) measured from the anchor at (200, 100) gives (50, -100); this time the
    // anchored position has to change to keep the object in place.
    ExpectVec(RT(c).anchoredPosition(), {50, -100});
}

// Match 0 scales by width against 1080, match 1 by height against 1920. Halfway takes the
// geometric mean: at 2160 x 1920 the ratios are 2 and 1, giving the square root of 2 and not 1.5.
TEST(RectTransform, ScreenRectsUnderACanvasScaler) {
    struct Case {
        int width, height;
        float match;
        float scale;
    };
    const Case cases[] = {
        {1080, 1920, 0, 1},    {540, 960, 0, 0.5f},   {2160, 1920, 0, 2},
        {2160, 1920, 1, 1},    {2160, 1920, 0.5f, std::sqrt(2.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " match " << k.match);
        shelftest::World w;
        GameObject* canvas = uitest::MakeCanvas("Canvas");
        canvas->GetComponent<engine::CanvasScaler>()->matchWidthOrHeight = k.match;
        w.SetScreenSize(k.width, k.height);
        GameObject* box = MakeChild(canvas, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}, {100, 0});
        GameObject* full = MakeChild(canvas, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});

        EXPECT_NEAR(canvas->GetComponent<engine::Canvas>()->scaleFactor(), k.scale, 1e-4f);
        float cx = k.width / 2.0f, cy = k.height / 2.0f, s = k.scale;
        // The box is 200 wide and centred 100 to the right of the middle, so its left edge is on
        // the screen's centre line at every scale.
        ExpectRect(RT(box).GetScreenRect(), {cx + 100 * s - 100 * s, cy - 50 * s, 200 * s, 100 * s});
        ExpectRect(RT(full).GetScreenRect(), {0, 0, static_cast<float>(k.width), static_cast<float>(k.height)});
    }
}

TEST(RectTransform, ContainsFollowsRotationAndRefusesEdgeOnPlanes) {
    shelftest::World w;
    GameObject* p = GameObject::Create("P");
    GameObject* box = MakeChild(p, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 100}, {500, 500});
    box->transform().SetLocalEulerAngles({0, 0, 45});  // a diamond reaching 70.7 along each axis
    EXPECT_TRUE(RT(box).Contains({500, 570}));
    EXPECT_FALSE(RT(box).Contains({560, 560}));  // a corner of the unturned square
    glm::vec2 local;
    // The point is half a diagonal to the right of the centre; turned back by 45 degrees it is the
    // square's lower-right corner. ASSERT ends the test on failure, since the output starts
    // without a value.
    ASSERT_TRUE(RT(box).ScreenPointToLocal({500 + 50 * std::sqrt(2.0f), 500}, local));
    ExpectVec(local, {50, -50});

    // Seen edge-on, the rect's plane runs along the view direction, so a screen point has no
    // single place on it. Both calls refuse even at the rect's own centre.
    box->transform().SetLocalEulerAngles({0, 90, 0});
    EXPECT_FALSE(RT(box).ScreenPointToLocal({500, 500}, local));
    EXPECT_FALSE(RT(box).Contains({500, 500}));
}

}  // namespace
