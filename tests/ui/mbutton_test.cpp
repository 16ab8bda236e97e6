/*
 * Checks MButton's taps, press animation, forwarding of presses and cleanup, and then two smaller
 * click components. Most tests build a Rig, which holds a canvas, a button, a recording audio
 * backend and listeners that write callback names into a trace. Input goes in as simulated pointer
 * events or direct calls, and time moves only through World steps, so animation results can be
 * compared at fixed moments.
 */
#include "src/ui/mbutton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/scene3d/physics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/ui/audio_mgr.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

// A parent that takes presses, like a scroll view.
struct PressSink : engine::Component, engine::IPointerDownHandler {
    int presses = 0;
    void OnPointerDown(engine::PointerEventData&) override { ++presses; }
};

// A canvas with one button "Canvas/Panel/Btn", a recording audio backend
// and a listener counting "TutorialsTouchButton".
struct Rig {
    shelftest::World world;
    // Borrowed from the backend handed to the audio service in the constructor.
    engine::DesktopAudioBackend* record = nullptr;
    GameObject* panel = nullptr;
    GameObject* go = nullptr;
    MButton* btn = nullptr;
    std::vector<std::string> trace;
    int touched = 0;
    engine::Delegate<void(MButton*)> onTouch;

    // The audio service and settings are installed before AudioMgr is created, and the clips are
    // registered before Init. The sink parameter puts a press handler on the button's parent, and
    // penetrate sets the button's flag for passing presses on.
    explicit Rig(bool sink = false, bool penetrate = false) {
        auto backend = std::make_unique<engine::DesktopAudioBackend>();
        record = backend.get();
        engine::Service<engine::AudioBackend>::Install(std::move(backend));
        AudioSettingsSource::SetCurrent(std::make_unique<MemoryAudioSettings>());
        auto* audio = GameObject::Create("Audio")->AddComponent<AudioMgr>();
        for (auto it = audio->audioInfos.begin(); it != audio->audioInfos.end(); ++it)
            engine::AudioClip::Register(it->second.clip, 2.0);
        audio->Init();

        GameObject* canvas = GameObject::Create("Canvas");
        canvas->UseTransform<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        panel = GameObject::Create("Panel", canvas);
        panel->UseTransform<engine::RectTransform>();
        if (sink) panel->AddComponent<PressSink>();
        go = GameObject::Create("Btn", panel);
        go->UseTransform<engine::RectTransform>();
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::BoxCollider>();
        go->SetActive(false);  // template values go in before creation
        btn = go->AddComponent<MButton>();
        // Set while the object is inactive, so the value is there by the time the button wakes.
        btn->m_penetrate = penetrate;
        go->SetActive(true);
        // Half of 1080 by 1920 is (540, 960), the point where the tests press to hit the button.
        world.SetScreenSize(1080, 1920);
        for (const char* name : {"click", "down", "up", "unclick"}) {
            std::string n = name;
            MButton::VoidDelegate& list = n == "click" ? btn->onClick
                                          : n == "down" ? btn->onDown
                                          : n == "up"   ? btn->onUp
                                                        : btn->onUnClick;
            // The name is captured by value because it ends with the loop pass, while the listener
            // lives as long as the button. Capturing this ties the listeners to the Rig's address,
            // so a Rig must not be copied or moved.
            list.Add([this, n](MButton* b) {
                EXPECT_EQ(b, btn);
                trace.push_back(n);
            });
        }
        // Stored in a member because the destructor needs the same delegate to unregister it.
        onTouch = [this](MButton* b) {
            EXPECT_EQ(b, btn);
            ++touched;
        };
        DispatcherMgr::On("TutorialsTouchButton", onTouch);
        // Drops anything the setup itself recorded, so Sounds counts only what a test causes.
        record->Clear();
    }
    // The body runs before the members are destroyed, so the listener, which writes to this Rig,
    // is removed while the world still exists.
    ~Rig() { DispatcherMgr::Off("TutorialsTouchButton", onTouch); }
    // Counts the recorded lines that begin with "play button", then clears the record. A second
    // call therefore reports only sounds made since the first.
    int Sounds() {
        int n = 0;
        for (const std::string& t : record->texts()) n += t.rfind("play button", 0) == 0;
        record->Clear();
        return n;
    }
    float Scale() const { return go->transform().localScale().x; }
};

// A disabled button swaps the whole down, up, click sequence for one unclick, but the tap still
// counts for the tutorial event and still plays a sound. Only bPlaySound silences it.
TEST(MButton, TapGoesToOnClickOrOnUnClickWithSoundAndTutorialEvent) {
    struct Case {
        bool interactable, sound;
        std::vector<std::string> trace;
        int sounds;
    };
    const Case cases[] = {
        {true, true, {"down", "up", "click"}, 1},
        {false, true, {"unclick"}, 1},
        {true, false, {"down", "up", "click"}, 0},
        {false, false, {"unclick"}, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.btn->SetInteractable(c.interactable);
        rig.btn->bPlaySound = c.sound;
        ASSERT_TRUE(rig.world.Click("Canvas/Panel/Btn"));
        SCOPED_TRACE(testing::Message() << "interactable " << c.interactable << " sound " << c.sound);
        EXPECT_EQ(rig.trace, c.trace);
        EXPECT_EQ(rig.touched, 1);
        EXPECT_EQ(rig.Sounds(), c.sounds);
    }
}

// ClickSelf works only while the button is enabled and UnClickSelf only while it is disabled. Each
// is called in the wrong state first, and must then leave no callback, tutorial event or sound.
TEST(MButton, ClickSelfOnADisabledButtonDoesNothing) {
    Rig rig;
    rig.btn->SetInteractable(false);
    EXPECT_FALSE(rig.btn->ClickSelf());
    rig.btn->SetInteractable(true);
    rig.btn->UnClickSelf();
    EXPECT_TRUE(rig.trace.empty());
    EXPECT_EQ(rig.touched, 0);
    EXPECT_EQ(rig.Sounds(), 0);
    EXPECT_TRUE(rig.btn->ClickSelf());
    EXPECT_EQ(rig.trace, std::vector<std::string>{"click"});
}

TEST(MButton, InteractableFollowsTheColliderAndAlwaysRaisesItsEvent) {
    Rig rig;
    std::vector<bool> heard;
    rig.btn->eventInteractable.Add([&](bool b) { heard.push_back(b); });
    // The button is already enabled, yet the event is raised. Listeners hear each call rather than
    // each change, hence true, false, false for three calls.
    rig.btn->SetInteractable(true);
    rig.btn->SetInteractable(false);
    EXPECT_FALSE(rig.go->GetComponent<engine::BoxCollider>()->enabled());
    rig.btn->SetInteractable(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, false, false}));
}

// Eight steps make 0.125 s, so one step is 1/64 s. The press starts from 1 whatever the template's
// scale was and ends near 1.1. After the release the comparison is exact, because a small
// remainder would build up over repeated presses.
TEST(MButton, PressGrowsAndReleaseSettlesAtExactlyOne) {
    Rig rig;
    rig.btn->m_touchAni = true;
    rig.go->transform().SetLocalScale(glm::vec3(0.8f));  // a template scale is reset on press
    rig.world.PointerDown(540, 960);
    rig.world.Step(8);  // 0.125 s: the press is done
    EXPECT_NEAR(rig.Scale(), 1.1f, 1e-6);
    rig.world.PointerUp(540, 960);
    rig.world.Step(8);
    EXPECT_EQ(rig.go->transform().localScale(), glm::vec3(1.0f));

    // A quick release kills the half-done press and still lands on 1.
    rig.world.PointerDown(540, 960);
    rig.world.PointerUp(540, 960);
    rig.world.Step(8);
    EXPECT_EQ(rig.go->transform().localScale(), glm::vec3(1.0f));
}

TEST(MButton, DisabledButtonStillAnimatesButRaisesNoPressCallbacks) {
    Rig rig;
    rig.btn->m_touchAni = true;
    rig.btn->SetInteractable(false);
    rig.world.PointerDown(540, 960);
    // Two steps are 1/32 s, enough for the growth to have begun.
    rig.world.Step(2);
    EXPECT_GT(rig.Scale(), 1.0f);
    rig.world.PointerUp(540, 960);
    EXPECT_EQ(rig.trace, std::vector<std::string>{"unclick"});
}

TEST(MButton, CancelRestoresTheScaleLikeARelease) {
    Rig rig;
    rig.btn->m_touchAni = true;
    rig.world.PointerDown(540, 960);
    rig.world.Step(3);
    engine::BaseEventData cancel;
    // Called directly, since a cancel does not come from the simulated pointer. It ends the press
    // with an up but no click, and the scale returns to 1.
    rig.btn->OnCancel(cancel);
    rig.world.Step(8);
    EXPECT_EQ(rig.go->transform().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(rig.trace, (std::vector<std::string>{"down", "up"}));
}

// A press is passed on only if the flag is set and an ancestor handles presses. Either way the
// button's own down, up and click still happen, so forwarding adds a receiver and takes nothing
// away. Without a sink, anotherPointDown stays null.
TEST(MButton, PenetratingPressesReachTheNearestAncestorThatTakesThem) {
    struct Case {
        bool sink, penetrate;
        int forwarded;
    };
    const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const Case& c : cases) {
        Rig rig(c.sink, c.penetrate);
        rig.world.Click("Canvas/Panel/Btn");
        auto* sink = rig.panel->GetComponent<PressSink>();
        EXPECT_EQ(sink ? sink->presses : 0, c.forwarded) << c.sink << c.penetrate;
        EXPECT_EQ(rig.btn->anotherPointDown() != nullptr, c.forwarded == 1);
        EXPECT_EQ(rig.trace, (std::vector<std::string>{"down", "up", "click"}));
    }
}

TEST(MButton, DestroyKillsItsTweens) {
    Rig rig;
    rig.btn->m_touchAni = true;
    rig.btn->SetGraphicColor({1, 0, 0, 1}, 0.5f);
    rig.world.PointerDown(540, 960);
    // The handles are copied out because the button is gone by the time they are checked.
    engine::Tween color = rig.btn->colorTw, press = rig.btn->scaleDownTw;
    rig.world.Step();
    EXPECT_TRUE(color.IsActive());
    engine::Destroy(rig.go);
    rig.world.Step();
    // The tween was still active one step earlier, so it ended because of the destroy. A tween
    // left running would go on writing to a destroyed object.
    EXPECT_FALSE(color.IsActive());
    EXPECT_FALSE(press.IsActive());
}

// The image is added first, as the component sets the threshold on it as soon as it is added. Only
// that setting is checked here, not an actual hit.
TEST(IrregularBtnClick, IgnoresHitsBelowHalfAlpha) {
    shelftest::World world;
    GameObject* go = GameObject::Create("Odd");
    auto* image = go->AddComponent<engine::Image>();
    go->AddComponent<IrregularBtnClick>();
    EXPECT_EQ(image->alphaHitTestMinimumThreshold, 0.5f);
}

TEST(EventTriggerListener, ClickPlaysTheButtonSoundThenCalls) {
    Rig rig;
    std::vector<std::string> heard;
    EventTriggerListener* l = EventTriggerListener::Get(rig.panel);
    // Get adds a listener on the first call and returns the same one afterwards, so callers can
    // set its callbacks one at a time.
    EXPECT_EQ(EventTriggerListener::Get(rig.panel), l);
    // The new area needs a rect and an image to be hit by the simulated click, and it hangs
    // directly under the canvas to keep clear of the button.
    GameObject* area = GameObject::Create("Area", rig.panel->parent());
    area->UseTransform<engine::RectTransform>();
    area->AddComponent<engine::Image>();
    EventTriggerListener* a = EventTriggerListener::Get(area);
    a->onDown = [&](GameObject* g) { heard.push_back("down " + g->name()); };
    a->onClick = [&](GameObject* g) { heard.push_back("click " + g->name()); };
    ASSERT_TRUE(rig.world.Click("Canvas/Area"));
    EXPECT_EQ(heard, (std::vector<std::string>{"down Area", "click Area"}));
    EXPECT_EQ(rig.Sounds(), 1);
}

}  // namespace
