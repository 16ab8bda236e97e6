#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "tests/support/world.h"

using engine::GameObject;
using engine::Ref;

namespace {

std::vector<std::string> g_trace;

// Records every hook as "<object>.<hook>".
class Recorder : public engine::Component {
protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* hook) { g_trace.push_back(name() + "." + hook); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    shelftest::World world;
};

TEST_F(LifecycleTest, HookOrderForActiveInactiveAndLaterActivatedObjects) {
    struct Case {
        const char* what;
        bool startActive;
        std::vector<std::string> afterAdd, afterFrame1, afterActivateAndFrame2;
    };
    const Case cases[] = {
        {"created active", true, {"A.Awake", "A.OnEnable"}, {"A.Start", "A.Update", "A.LateUpdate"},
         {"A.Update", "A.LateUpdate"}},
        {"created inactive, activated later", false, {}, {},
         {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_trace.clear();
        GameObject* go = GameObject::Create("A");
        go->SetActive(c.startActive);
        go->AddComponent<Recorder>();
        EXPECT_EQ(g_trace, c.afterAdd);
        g_trace.clear();
        world.Step();
        EXPECT_EQ(g_trace, c.afterFrame1);
        g_trace.clear();
        go->SetActive(true);
        world.Step();
        EXPECT_EQ(g_trace, c.afterActivateAndFrame2);
        g_trace.clear();
        go->SetActive(false);
        EXPECT_EQ(g_trace, std::vector<std::string>{"A.OnDisable"});
        g_trace.clear();
        engine::Destroy(go);
        world.Step();
        EXPECT_EQ(g_trace, std::vector<std::string>{"A.OnDestroy"});
    }
}

// Every Awake sees the whole tree wired: siblings, children and parent.
class WiringProbe : public engine::Component {
public:
    std::string seen;

protected:
    void Awake() override {
        GameObject* root = gameObject();
        while (root->name() != "TestDialog") root = root->parent();
        seen = std::to_string(root->childCount()) + ":" + (root->Find("Body/Label") ? "label" : "none") + ":" +
               (gameObject()->GetComponent<Recorder>() ? "rec" : "norec");
        g_trace.push_back(name() + ".Awake(" + seen + ")");
    }
    void OnEnable() override { g_trace.push_back(name() + ".OnEnable"); }
};

void BuildDialog(GameObject& root) {
    root.AddComponent<WiringProbe>();
    GameObject* body = GameObject::Create("Body", &root);
    body->AddComponent<WiringProbe>();
    GameObject* label = GameObject::Create("Label", body);
    label->AddComponent<WiringProbe>();
    label->AddComponent<Recorder>();
    GameObject* hidden = GameObject::Create("Hidden", &root);
    hidden->SetActive(false);
    hidden->AddComponent<WiringProbe>();
    GameObject::Create("Footer", &root)->AddComponent<WiringProbe>();
}

engine::TemplateRegistration g_dialog("Prefabs/UI/TestDialog", BuildDialog);

TEST_F(LifecycleTest, TemplateHooksRunAfterTheTreeIsCompleteParentsFirst) {
    GameObject* parent = GameObject::Create("Layer");
    GameObject* dlg = engine::Instantiate("Prefabs/UI/TestDialog", parent);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->name(), "TestDialog");
    EXPECT_EQ(dlg->parent(), parent);
    const std::vector<std::string> expected = {
        "TestDialog.Awake(3:label:norec)", "TestDialog.OnEnable", "Body.Awake(3:label:norec)", "Body.OnEnable",
        "Label.Awake(3:label:rec)",        "Label.OnEnable",      "Label.Awake",               "Label.OnEnable",
        "Footer.Awake(3:label:norec)",     "Footer.OnEnable",
    };
    EXPECT_EQ(g_trace, expected);  // the inactive child stays asleep
    g_trace.clear();
    dlg->Find("Hidden")->SetActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Hidden.Awake(3:label:norec)", "Hidden.OnEnable"}));
}

TEST_F(LifecycleTest, ThrowingBuilderLeavesNothingAndReachesTheCaller) {
    engine::Template bad("Bad", [](GameObject& root) {
        GameObject::Create("Child", &root)->AddComponent<Recorder>();
        throw engine::Failure("builder broke");
    });
    GameObject* parent = GameObject::Create("P");
    EXPECT_THROW(engine::Instantiate(bad, parent), engine::Failure);
    EXPECT_EQ(parent->childCount(), 0u);
    EXPECT_TRUE(g_trace.empty());
    // Hooks are not left suspended.
    GameObject::Create("After")->AddComponent<Recorder>();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"After.Awake", "After.OnEnable"}));
}

// Destroys itself in Update.
class SelfDestroyer : public Recorder {
protected:
    void Update() override {
        Recorder::Update();
        engine::Destroy(this);
    }
};

TEST_F(LifecycleTest, DestroyedInUpdateStillGetsLateUpdateAndIsFreedAfterTheFrame) {
    GameObject* go = GameObject::Create("S");
    Ref<SelfDestroyer> ref(go->AddComponent<SelfDestroyer>());
    world.Step();  // Start, Update (destroy), LateUpdate, then freed
    EXPECT_EQ(g_trace, (std::vector<std::string>{"S.Awake", "S.OnEnable", "S.Start", "S.Update", "S.LateUpdate",
                                                 "S.OnDisable", "S.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_NE(go->GetComponent<engine::Transform>(), nullptr);  // the object itself lives on
}

TEST_F(LifecycleTest, MarkedObjectStaysUntilTheDestroyStepChildrenDestroyedFirst) {
    GameObject* root = GameObject::Create("Root");
    root->AddComponent<Recorder>();
    GameObject* child = GameObject::Create("Child", root);
    child->AddComponent<Recorder>();
    Ref<GameObject> rRoot(root), rChild(child);
    world.Step();
    g_trace.clear();
    engine::Destroy(root);
    EXPECT_TRUE(rRoot && rChild);
    EXPECT_TRUE(child->IsDestroying());
    world.Step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Root.Update", "Child.Update", "Root.LateUpdate",
                                                 "Child.LateUpdate", "Root.OnDisable", "Child.OnDisable",
                                                 "Child.OnDestroy", "Root.OnDestroy"}));
    EXPECT_FALSE(rRoot);
    EXPECT_FALSE(rChild);
}

class Thrower : public engine::Component {
protected:
    void Update() override { throw engine::Failure("update broke"); }
};
class Counter : public engine::Component {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

TEST_F(LifecycleTest, ThrowingUpdateIsLoggedAndTheNextComponentStillUpdates) {
    GameObject::Create("T")->AddComponent<Thrower>();
    auto* counter = GameObject::Create("C")->AddComponent<Counter>();
    world.Step(2);
    EXPECT_EQ(counter->updates, 2);
    EXPECT_EQ(world.CountLogged("update broke"), 2);
    EXPECT_TRUE(world.Logged("Thrower.Update on \"T\""));
}

TEST_F(LifecycleTest, DisabledComponentSkipsUpdatesAndStartWaitsForEnable) {
    GameObject* go = GameObject::Create("A");
    auto* rec = go->AddComponent<Recorder>();
    rec->SetEnabled(false);
    world.Step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    g_trace.clear();
    rec->SetEnabled(true);
    world.Step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisables) {
    GameObject* off = GameObject::Create("Off");
    off->SetActive(false);
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Recorder>();
    g_trace.clear();
    a->SetParent(off);
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_EQ(g_trace, std::vector<std::string>{"A.OnDisable"});
    off->SetParent(a);  // would be a cycle: refused
    EXPECT_EQ(off->parent(), nullptr);
    EXPECT_TRUE(world.Logged("own descendant"));
}

}  // namespace
