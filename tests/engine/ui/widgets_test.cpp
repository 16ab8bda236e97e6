#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::InputField;
using uitest::Log;
using uitest::MakeBox;
using uitest::MakeCanvas;
using uitest::RT;

namespace {

TEST(UiWidgets, ButtonClicksOnlyWhileItAndItsGroupsAreInteractable) {
    struct Case {
        bool button, group, innerIgnoresParents;
        int clicks;
    };
    const Case cases[] = {{true, true, false, 1}, {false, true, false, 0}, {true, false, false, 0}, {true, false, true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.button << k.group << k.innerIgnoresParents);
        shelftest::World w;
        GameObject* panel = MakeBox(MakeCanvas("C"), "Panel", 0, 0, 500, 500, false);
        panel->AddComponent<engine::CanvasGroup>()->interactable = k.group;
        GameObject* ok = MakeBox(panel, "OK", 0, 0, 100, 100);
        if (k.innerIgnoresParents) ok->AddComponent<engine::CanvasGroup>()->ignoreParentGroups = true;
        auto* b = ok->AddComponent<engine::Button>();
        b->interactable = k.button;
        int clicks = 0;
        b->onClick.Add([&clicks] { ++clicks; });
        EXPECT_TRUE(w.Click("C/Panel/OK"));  // the tap arrives either way
        EXPECT_EQ(clicks, k.clicks);
    }
}

TEST(UiWidgets, ToggleGroupKeepsOneOn) {
    shelftest::World w;
    Log log;
    GameObject* c = MakeCanvas("C");
    auto* group = c->AddComponent<engine::ToggleGroup>();
    engine::Toggle* t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = MakeBox(c, "T" + std::to_string(i), 200.0f * i, 0, 100, 100)->AddComponent<engine::Toggle>();
        t[i]->SetGroup(group);
        t[i]->onValueChanged.Add([&log, i](bool on) { log.push_back(std::to_string(i) + (on ? ":on" : ":off")); });
    }
    t[0]->SetIsOn(true);
    EXPECT_TRUE(w.Click("C/T1"));
    EXPECT_EQ(uitest::Join(log), "0:on 0:off 1:on");
    EXPECT_EQ(group->ActiveToggles(), std::vector<engine::Toggle*>{t[1]});
    log.clear();
    w.Click("C/T1");  // the one that is on stays on
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_TRUE(log.empty());
    group->allowSwitchOff = true;
    w.Click("C/T1");
    EXPECT_EQ(uitest::Join(log), "1:off");
    EXPECT_FALSE(group->AnyTogglesOn());
    log.clear();
    t[2]->SetGroup(nullptr);
    t[2]->SetIsOnWithoutNotify(true);
    t[0]->SetIsOn(true);  // the one that left is not touched
    EXPECT_TRUE(t[2]->isOn());
    EXPECT_EQ(uitest::Join(log), "0:on");
}

TEST(UiInputField, ValidatesTypedCharactersByContentType) {
    using T = InputField::ContentType;
    struct Case {
        T type;
        int limit;
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {T::Standard, 0, "a b!中", "a b!中"},
        {T::Standard, 3, "abcdef", "abc"},
        {T::Standard, 2, "中文字", "中文"},
        {T::IntegerNumber, 0, "-12-3a4", "-1234"},
        {T::IntegerNumber, 0, "1-2", "12"},
        {T::DecimalNumber, 0, "-3.1.4x", "-3.14"},
        {T::Alphanumeric, 0, "ab c_é中1\u0663", "abcé中1\u0663"},  // letters and digits of any script
        {T::Name, 0, "  jOHN o'neil  smith", "John O'neil Smith"},
        {T::Name, 0, "élodie 2", "Élodie "},
        {T::EmailAddress, 0, "@a..b@c.d é", "a.b@c.d"},
        {T::EmailAddress, 0, "x@.y", "x@y"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        shelftest::World w;
        auto* f = MakeBox(MakeCanvas("C"), "F", 0, 0, 300, 80)->AddComponent<InputField>();
        f->contentType = k.type;
        f->characterLimit = k.limit;
        f->ActivateInputField();
        f->Type(k.typed);
        EXPECT_EQ(f->text(), k.text);
        f->SetText(k.typed);  // the same rules for text set by code
        EXPECT_EQ(f->text(), k.text);
    }
}

TEST(UiInputField, HookRunsBeforeTheRulesAndCanDropCharacters) {
    shelftest::World w;
    auto* f = MakeBox(MakeCanvas("C"), "F", 0, 0, 300, 80)->AddComponent<InputField>();
    f->contentType = InputField::ContentType::Alphanumeric;
    std::vector<int> indexes;
    f->onValidateInput = [&indexes](const std::string&, int index, char32_t c) -> char32_t {
        indexes.push_back(index);
        if (c == 'x') return 0;
        return c == '-' ? U'Z' : c;
    };
    f->ActivateInputField();
    f->Type("ax-b");
    EXPECT_EQ(f->text(), "aZb");  // '-' became a letter before the rule saw it
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 1, 2}));
    f->SetText("x-x");  // code is not typing: the rule, no hook
    EXPECT_EQ(f->text(), "xx");
}

TEST(UiInputField, ClickFocusesTypingEditsAndLeavingEndsTheEdit) {
    shelftest::World w;
    GameObject* c = MakeCanvas("C");
    GameObject* go = MakeBox(c, "Field", 0, 0, 300, 80);
    auto* f = go->AddComponent<InputField>();
    auto* label = MakeBox(go, "Label", 0, 0, 300, 80, false)->AddComponent<engine::Text>();
    auto* hint = MakeBox(go, "Hint", 0, 0, 300, 80, false)->AddComponent<engine::Text>();
    label->raycastTarget = hint->raycastTarget = false;
    f->textComponent = label;
    f->placeholder = hint;
    std::vector<std::string> changes, ends;
    f->onValueChanged.Add([&changes](const std::string& s) { changes.push_back(s); });
    f->onEndEdit.Add([&ends](const std::string& s) { ends.push_back(s); });

    f->Type("no");  // not focused: ignored
    EXPECT_EQ(f->text(), "");
    ASSERT_TRUE(w.Click("C/Field"));
    EXPECT_TRUE(f->isFocused());
    f->Type("ab\nzz");  // Enter ends the edit; what follows is not typed
    EXPECT_EQ(f->text(), "ab");
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab"}));
    EXPECT_EQ(ends, std::vector<std::string>{"ab"});
    EXPECT_EQ(label->text, "ab");
    EXPECT_FALSE(hint->enabled());

    w.Click("C/Field");
    f->Type("c");
    w.Tap(900, 900);  // a press elsewhere deselects it
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"ab", "abc"}));

    w.Click("C/Field");
    f->Type("d");
    go->SetActive(false);  // hidden mid-edit: the edit ends
    EXPECT_EQ(ends.back(), "abcd");
    go->SetActive(true);
    f->interactable = false;
    w.Click("C/Field");
    EXPECT_FALSE(f->isFocused());
}

// A 400 x 400 view at (100, 100) on a 400 x 1200 content scrolled to the top.
struct ScrollFixture {
    shelftest::World w;
    Log log;
    engine::ScrollRect* scroll;
    GameObject* content;
    std::vector<glm::vec2> changes;

    ScrollFixture() {
        GameObject* view = MakeBox(MakeCanvas("C"), "View", 100, 100, 400, 400);
        scroll = view->AddComponent<engine::ScrollRect>();
        content = MakeBox(view, "Content", 0, -800, 400, 1200, false);
        scroll->content = &RT(content);
        MakeBox(content, "Top", 0, 1100, 400, 100)->AddComponent<uitest::Recorder>(&log, "top");
        scroll->onValueChanged.Add([this](glm::vec2 v) { changes.push_back(v); });
    }
    void Drag(float x, float y0, float y1) {
        w.PointerDown(x, y0);
        w.PointerMove(x, y1);
        w.PointerUp(x, y1);
    }
};

TEST(UiScrollRect, DragMovesTheContentWithinItsEdges) {
    ScrollFixture f;
    EXPECT_EQ(f.scroll->normalizedPosition(), glm::vec2(0, 1));
    f.Drag(300, 450, 750);  // starts on a button, 300 px up
    EXPECT_NEAR(f.scroll->normalizedPosition().y, 0.625f, 1e-5f);
    EXPECT_EQ(f.scroll->normalizedPosition().x, 0.0f);  // nothing to scroll across
    EXPECT_EQ(uitest::Join(f.log), "top.down top.up");  // the drag took over: no click
    ASSERT_FALSE(f.changes.empty());
    EXPECT_NEAR(f.changes.back().y, 0.625f, 1e-5f);

    f.Drag(300, 150, 1500);  // far past the bottom edge
    EXPECT_EQ(f.scroll->normalizedPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(RT(f.content).anchoredPosition().y, 0.0f);

    f.scroll->SetNormalizedPosition({0, 1});
    EXPECT_FLOAT_EQ(RT(f.content).anchoredPosition().y, -800.0f);
    f.scroll->vertical = false;
    f.Drag(300, 450, 750);
    EXPECT_EQ(f.scroll->normalizedPosition().y, 1.0f);
}

}  // namespace
