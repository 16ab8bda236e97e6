#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "tests/support/world.h"

using engine::GameObject;

namespace {

std::vector<std::string> g_trace;

class Probe : public engine::Component {
protected:
    void Awake() override { g_trace.push_back(name() + ".Awake"); }
    void OnDestroy() override { g_trace.push_back(name() + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { g_trace.push_back(name() + (p ? ".Pause" : ".Resume")); }
    void OnApplicationFocus(bool f) override { g_trace.push_back(name() + (f ? ".Focus" : ".Blur")); }
};

engine::SceneRegistration g_first("First", [](engine::Scene&) {
    GameObject::Create("Logo")->AddComponent<Probe>();
    GameObject* keep = GameObject::Create("Keeper");
    keep->AddComponent<Probe>();
    engine::DontDestroyOnLoad(keep);
});
engine::SceneRegistration g_second("Second", [](engine::Scene&) {
    GameObject* canvas = GameObject::Create("Canvas");
    GameObject::Create("Panel", canvas)->AddComponent<Probe>();
});

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { g_trace.clear(); }
    shelftest::World world;
};

TEST_F(SceneTest, LoadReplacesTheSceneNextFrameAndKeepsMarkedRoots) {
    engine::LoadScene("First");
    EXPECT_EQ(world.Find("Logo"), nullptr);
    world.Step();
    EXPECT_EQ(engine::ActiveScene().name(), "First");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Logo.Awake", "Keeper.Awake"}));
    g_trace.clear();
    engine::LoadScene("Second");
    world.Step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Logo.OnDestroy", "Panel.Awake"}));
    EXPECT_NE(world.Find("Keeper"), nullptr);
    EXPECT_NE(world.Find("Canvas/Panel"), nullptr);
    engine::LoadScene("Nowhere");
    EXPECT_TRUE(world.Logged("no scene named \"Nowhere\""));
}

TEST_F(SceneTest, AdditiveLoadsBuildBesideTheOpenScenesUntilASingleLoad) {
    engine::LoadScene("First");
    auto op = engine::LoadSceneAsync("Second", engine::LoadSceneMode::Additive);
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone());
    world.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine::ActiveScene().name(), "First");
    EXPECT_NE(world.Find("Logo"), nullptr);
    EXPECT_NE(world.Find("Canvas/Panel"), nullptr);
    // The builder's roots belong to the added scene, not the active one.
    for (size_t i = 0; i < engine::ActiveScene().rootCount(); ++i)
        EXPECT_NE(engine::ActiveScene().root(i)->name(), "Canvas");
    // Roots made after the load go to the active scene again.
    GameObject::Create("Later");
    EXPECT_EQ(engine::ActiveScene().root(engine::ActiveScene().rootCount() - 1)->name(), "Later");

    g_trace.clear();
    engine::LoadScene("Second");
    world.Step();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"Panel.OnDestroy", "Logo.OnDestroy", "Panel.Awake"}));
    EXPECT_EQ(world.Find("Logo"), nullptr);
    EXPECT_EQ(world.Find("Later"), nullptr);
    EXPECT_NE(world.Find("Keeper"), nullptr);
    EXPECT_FALSE(engine::LoadSceneAsync("Nowhere", engine::LoadSceneMode::Additive));
}

TEST_F(SceneTest, FindByNameAndPathSeesOnlyActiveObjects) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root);
    GameObject* b = GameObject::Create("B", a);
    EXPECT_EQ(engine::FindObject("B"), b);
    EXPECT_EQ(engine::FindObject("Root/A/B"), b);
    EXPECT_EQ(b->Path(), "Root/A/B");
    a->SetActive(false);
    EXPECT_EQ(engine::FindObject("B"), nullptr);
    EXPECT_EQ(engine::FindObject("Root/A/B"), nullptr);
    EXPECT_EQ(root->Find("A/B"), b);  // relative find includes inactive
    EXPECT_EQ(root->GetComponentsInChildren<engine::Transform>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<engine::Transform>(true).size(), 3u);
}

TEST_F(SceneTest, SiblingOrderCanBeChanged) {
    GameObject* p = GameObject::Create("P");
    GameObject* a = GameObject::Create("A", p);
    GameObject::Create("B", p);
    GameObject* c = GameObject::Create("C", p);
    c->SetAsFirstSibling();
    a->SetAsLastSibling();
    EXPECT_EQ(p->child(0)->name() + p->child(1)->name() + p->child(2)->name(), "CBA");
}

class Receiver : public engine::Component {
public:
    std::vector<std::string> got;

protected:
    void Awake() override {
        AddMessageHandler("OnLogin", [this](const std::string& t) { got.push_back(t); });
    }
};

TEST_F(SceneTest, NativeMessagesArriveOnTheNextFrame) {
    auto* r = GameObject::Create("Bridge")->AddComponent<Receiver>();
    engine::SendMessage("Bridge", "OnLogin", "google|succ");
    EXPECT_TRUE(r->got.empty());
    world.Step();
    EXPECT_EQ(r->got, std::vector<std::string>{"google|succ"});
    engine::SendMessage("Bridge", "Unknown", "x");
    engine::SendMessage("Nobody", "OnLogin", "x");
    world.Step();
    EXPECT_TRUE(world.Logged("Unknown has no receiver"));
    EXPECT_TRUE(world.Logged("no active object named \"Nobody\""));
}

TEST_F(SceneTest, ApplicationNotificationsReachActiveComponents) {
    GameObject::Create("On")->AddComponent<Probe>();
    GameObject* off = GameObject::Create("Off");
    off->AddComponent<Probe>();
    off->SetActive(false);
    g_trace.clear();
    world.Pause();
    world.Resume();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"On.Blur", "On.Pause", "On.Resume", "On.Focus"}));
    EXPECT_FALSE(engine::Application::isPaused());
}

}  // namespace
