/*
 * Checks the input helpers: text filters, a placeholder that hides on tap, effects that restyle a
 * control when it is disabled, and a touch area that turns pointers into gestures. The text tests
 * feed a field and compare what it keeps. The effect tests share one rig driven by a button or a
 * switch, and the driver is added last so that it finds the effects. The gesture test records each
 * callback as text, so one string comparison covers kind, order and numbers.
 */
#include "src/ui/input_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "src/ui/mbutton.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

// Repeats a whole string, so a multi-byte character counts once. A count of zero or less gives an
// empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(InputDelEmoji, RefusesEmojiAndDingbatsAsTheyAreTyped) {
    shelftest::World world;
    GameObject* go = GameObject::Create("Name");
    auto* field = go->AddComponent<engine::InputField>();
    field->textComponent = go->AddComponent<engine::Text>();
    auto* filter = go->AddComponent<InputDelEmoji>();
    // These defaults are categories and a range: surrogates, private use, unassigned characters,
    // and U+2702 to U+27B0.
    EXPECT_EQ(filter->patterns,
              (std::vector<std::string>{"\\p{Cs}", "\\p{Co}", "\\p{Cn}", "[\\u2702-\\u27B0]"}));
    field->ActivateInputField();
    // Only a and b get through. U+1F600 is a surrogate pair in UTF-16, U+2702 and U+27B0 are the
    // two ends of the range, and U+E000 is for private use.
    field->Type("a\U0001F600b\u2702\u27B0\uE000");
    EXPECT_EQ(field->text(), "ab");
    // Characters beyond ASCII are not refused as such: an accented letter and a Chinese one both
    // stay.
    field->Type("\u00E9\u4E2D");
    EXPECT_EQ(field->text(), "ab\u00E9\u4E2D");
    EXPECT_EQ(field->textComponent->text, field->text());

    // One match anywhere in the string is enough; U+2705 lies inside the dingbat range.
    EXPECT_TRUE(filter->IsEmoji("x\u2705"));
    EXPECT_FALSE(filter->IsEmoji("plain \u00E9"));
    // With no patterns nothing is refused, and the character comes back unchanged.
    filter->patterns.clear();
    EXPECT_EQ(filter->OnValidateInput("", 0, U'\u2702'), U'\u2702');
}

TEST(LimitStringLengthByByteCount, CutsToTheWeightedLength) {
    struct Case {
        std::string in, out;
    };
    const std::string cjk = "\u4E2D", emoji = "\U0001F600";
    // The limit is 79. A plain letter weighs 1, an accented or Chinese one 2: 39 Chinese
    // characters make 78 and a 40th would make 80. In the last two cases 38 * 2 + 4 = 80 loses the
    // emoji, while 37 * 2 + 4 + 1 = 79 just fits. Leading blanks are dropped.
    const Case cases[] = {
        {Repeat("a", 80), Repeat("a", 79)},
        {Repeat("a", 79), Repeat("a", 79)},
        {Repeat(cjk, 40), Repeat(cjk, 39)},
        {"  abc", "abc"},
        {"   ", ""},
        {Repeat("\u00E9", 40), Repeat("\u00E9", 39)},
        // An emoji weighs 4 and is never cut in half.
        {Repeat(cjk, 38) + emoji, Repeat(cjk, 38)},
        {Repeat(cjk, 37) + emoji + "a", Repeat(cjk, 37) + emoji + "a"},
    };
    for (const Case& c : cases) {
        shelftest::World world;
        GameObject* go = GameObject::Create("Field");
        auto* field = go->AddComponent<engine::InputField>();
        go->AddComponent<LimitStringLengthByByteCount>();
        // The text is set after the limiter was added, since it is the change of text that gets
        // cut.
        field->SetText(c.in);
        EXPECT_EQ(field->text(), c.out) << c.in;
    }
}

TEST(InputHidePlaceholder, TapHidesTheHintBeforeTyping) {
    shelftest::World world;
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->UseTransform<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    GameObject* go = GameObject::Create("Field", canvas);
    go->UseTransform<engine::RectTransform>();
    go->AddComponent<engine::Image>();
    // The helper is itself the input field, so placeholder and focus are read from it directly.
    auto* field = go->AddComponent<InputHidePlaceholder>();
    GameObject* hint = GameObject::Create("Hint", go);
    hint->UseTransform<engine::RectTransform>();
    field->placeholder = hint->AddComponent<engine::Text>();
    // The hint lies over the field, so it must not take the tap meant for the field.
    hint->GetComponent<engine::Text>()->raycastTarget = false;
    world.SetScreenSize(1080, 1920);
    ASSERT_TRUE(world.Click("Canvas/Field"));
    EXPECT_TRUE(field->isFocused());
    // Nothing has been typed yet: focus alone hides the hint.
    EXPECT_FALSE(field->placeholder->enabled());
}

// A button "Btn" with a label, a greyed part and an inactive child, each
// carrying effects, built before the driver so it finds them.
struct EffectsRig {
    // Declared first so that the world exists before the constructor creates objects.
    shelftest::World world;
    GameObject* go = nullptr;
    engine::Text* label = nullptr;
    engine::Text* second = nullptr;
    engine::Image* icon = nullptr;
    engine::Text* hidden = nullptr;
    GameObject* on = nullptr;
    GameObject* off = nullptr;
    EffectsRig() {
        go = GameObject::Create("Btn");
        go->UseTransform<engine::RectTransform>();
        GameObject* text = GameObject::Create("Label", go);
        label = text->AddComponent<engine::Text>();
        label->color = {0.9f, 0.2f, 0.1f, 1.0f};
        // Two texts of different colours on one object: the effect has to remember each colour
        // separately to restore both.
        second = text->AddComponent<engine::Text>();
        second->color = {0.1f, 0.2f, 0.3f, 0.4f};
        text->AddComponent<InteractableSetColor>();
        GameObject* iconGo = GameObject::Create("Icon", go);
        auto& rt = iconGo->UseTransform<engine::RectTransform>();
        rt.SetSizeDelta({80, 60});
        icon = iconGo->AddComponent<engine::Image>();
        icon->sprite = "btn_yellow";
        auto* image = iconGo->AddComponent<InteractableSetImage>();
        image->sprite = "btn_grey";
        iconGo->AddComponent<InteractableSetSize>()->size = {40, 30};
        on = GameObject::Create("On", go);
        off = GameObject::Create("Off", go);
        auto* show = go->AddComponent<InteractableSetShow>();
        show->objOn = on;
        show->objOff = off;
        GameObject* asleep = GameObject::Create("Asleep", go);
        // Put to sleep before the effect is added, so the effect does not subscribe and the text
        // keeps its white.
        asleep->SetActive(false);
        hidden = asleep->AddComponent<engine::Text>();
        asleep->AddComponent<InteractableSetColor>();
    }
    // Compares every part with either the template look or the disabled one. The sleeping text is
    // expected to be white in both.
    void ExpectLook(bool interactable) {
        glm::vec4 grey = kInteractableGrey;
        EXPECT_EQ(label->color, interactable ? glm::vec4(0.9f, 0.2f, 0.1f, 1.0f) : grey);
        EXPECT_EQ(second->color, interactable ? glm::vec4(0.1f, 0.2f, 0.3f, 0.4f) : grey);
        EXPECT_EQ(icon->sprite, interactable ? "btn_yellow" : "btn_grey");
        EXPECT_EQ(icon->rectTransform().sizeDelta(), interactable ? glm::vec2(80, 60) : glm::vec2(40, 30));
        EXPECT_EQ(on->activeSelf(), interactable);
        EXPECT_EQ(off->activeSelf(), !interactable);
        EXPECT_EQ(hidden->color, glm::vec4(1.0f));  // not subscribed while inactive
    }
};

TEST(InteractableEffects, ButtonFlagRestylesAndRestoresTheTemplateLook) {
    EffectsRig rig;
    auto* btn = rig.go->AddComponent<MButton>();
    int loads = 0;
    rig.icon->gameObject()->GetComponent<InteractableSetImage>()->onLoadCompleted.Add(
        [&](InteractableSetImageBase*) { ++loads; });
    // The look is checked without a Step, so the effects must act within the call.
    btn->SetInteractable(false);
    rig.ExpectLook(false);
    btn->SetInteractable(true);
    rig.ExpectLook(true);
    // One load for the grey sprite and one for the return to the yellow one.
    EXPECT_EQ(loads, 2);
}

// The same rig and the same two looks, with a plain switch in place of the button, so the effects
// cannot depend on being driven by a button.
TEST(InteractableEffects, SwitchDrivesTheSameEffects) {
    EffectsRig rig;
    auto* sw = rig.go->AddComponent<InteractableSwitch>();
    sw->Switch(false);
    rig.ExpectLook(false);
    sw->Switch(true);
    rig.ExpectLook(true);
}

TEST(InteractableEffects, ImageAndSizeWithoutTheirPartsDoNothing) {
    shelftest::World world;
    GameObject* go = GameObject::Create("Plain");
    auto* image = go->AddComponent<InteractableSetImage>();
    image->sprite = "grey";
    auto* size = go->AddComponent<InteractableSetSize>();
    int loads = 0;
    image->onLoadCompleted.Add([&](InteractableSetImageBase*) { ++loads; });
    size->onLoadCompleted.Add([&](InteractableSetImageBase*) { ++loads; });
    // Called directly, without a driver, on an object that has no Image: no load is reported and
    // no old size is stored.
    image->Interactable(false);
    size->Interactable(false);
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(size->_size_old, glm::vec2(0.0f));
}

// A full-screen touch area that records its gestures.
class TouchArea {
public:
    // Builds a canvas with one image stretched over it and subscribes to all five gestures. The
    // handlers keep a pointer to this object, so it has to stay in place while touches are
    // simulated.
    explicit TouchArea(shelftest::World& w) : world(w) {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::CanvasScaler>();
        GameObject* area = GameObject::Create("Area", canvas);
        auto& rt = area->UseTransform<engine::RectTransform>();
        rt.SetAnchorMin({0, 0});
        rt.SetAnchorMax({1, 1});
        rt.SetSizeDelta({0, 0});
        area->AddComponent<engine::Image>();
        touch = area->AddComponent<MouseTouchListening>();
        // Down, Up, Click and Move differ only in their label, so one lambda makes the four
        // handlers. The label is kept as a pointer, which is fine for the string literals passed
        // here.
        auto point = [this](const char* what) {
            return MouseTouchListening::FunTouch::Handler([this, what](glm::vec3 v) { Add(what, v, 0); });
        };
        touch->FunTouchOptDown += point("Down");
        touch->FunTouchOptUp += point("Up");
        touch->FunTouchOptClick += point("Click");
        touch->FunTouchOptMove += point("Move");
        touch->FunTouchOptScale +=
            MouseTouchListening::FunScale::Handler([this](glm::vec3 v, float amount) { Add("Scale", v, amount); });
    }
    // Returns the gestures joined by blanks and empties the list, so the next check sees only what
    // came after this call.
    std::string Take() {
        std::string out;
        for (const auto& g : got) out += (out.empty() ? "" : " ") + g;
        got.clear();
        return out;
    }

    shelftest::World& world;
    MouseTouchListening* touch = nullptr;
    std::vector<std::string> got;

private:
    // Numbers are cut to whole ones, and only Scale gets its amount appended, as in
    // "Scale(300,500,0;100)".
    void Add(const char* what, glm::vec3 v, float amount) {
        auto n = [](float f) { return std::to_string(static_cast<int>(f)); };
        std::string s = std::string(what) + "(" + n(v.x) + "," + n(v.y) + "," + n(v.z);
        if (std::string(what) == "Scale") s += ";" + n(amount);
        got.push_back(s + ")");
    }
};

TEST(MouseTouchListening, TapDragPinchAndWheel) {
    shelftest::World world;
    TouchArea area(world);

    // A press without movement ends in Click and reports no Up.
    world.Tap(100, 200);
    EXPECT_EQ(area.Take(), "Down(100,200,0) Click(100,200,0)");

    world.PointerDown(100, 200);
    // Moves carry the distance since the last event and not the position: from (100,200) to
    // (130,240) gives 30 and 40. A drag ends in Up, which does carry the position, and reports no
    // Click.
    world.PointerMove(130, 240);
    world.PointerMove(150, 240);
    world.PointerUp(150, 240);
    EXPECT_EQ(area.Take(), "Down(100,200,0) Move(30,40,0) Move(20,0,0) Up(150,240,0)");
    // Released fingers must leave the table, or a later single touch would be taken for a second
    // finger.
    EXPECT_TRUE(area.touch->dictTouchs.empty());

    // A second finger's drag pinches: centre of the two before the move,
    // positive when they close.
    world.PointerDown(100, 500);
    // The last argument is the finger. A second finger reports neither Down nor Up of its own,
    // only the pinch.
    world.PointerDown(500, 500, 1);
    // Before this move the fingers are at x 100 and 500, so the centre is 300; the gap shrinks
    // from 400 to 300, which gives 100. In the next move the centre is 250 and the gap grows by
    // 50, which gives -50.
    world.PointerMove(400, 500, 1);
    world.PointerMove(450, 500, 1);
    world.PointerUp(450, 500, 1);
    world.PointerUp(100, 500);
    EXPECT_EQ(area.Take(), "Down(100,500,0) Scale(300,500,0;100) Scale(250,500,0;-50) Up(100,500,0)");

    // The wheel reports no position, only an amount of -50 for each unit: 1 gives -50 and -2 gives
    // 100.
    world.Scroll(540, 960, 1);
    world.Step();
    world.Scroll(10, 10, -2);
    EXPECT_EQ(area.Take(), "Scale(0,0,0;-50) Scale(0,0,0;100)");
}

}  // namespace
