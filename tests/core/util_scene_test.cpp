#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "src/core/util_dictionary.h"
#include "src/core/util_scene.h"
#include "tests/support/world.h"

namespace utiltest {
class Ticker : public engine::Component {
public:
    static int awakes;

protected:
    void Awake() override { ++awakes; }
};
int Ticker::awakes = 0;
}  // namespace utiltest

namespace {

static engine::SceneRegistration nextScene("UtilNextScene", [](engine::Scene&) {});

TEST(UtilScene, KeptObjectsAreFoundOrMadeAndSurviveSceneLoads) {
    shelftest::World w;
    engine::GameObject* existing = engine::GameObject::Create("Services");
    EXPECT_EQ(GUtils::GetDontDestroyObject("Services"), existing);
    engine::GameObject* made = GUtils::GetDontDestroyObject("Fresh");
    EXPECT_EQ(made->name(), "Fresh");

    utiltest::Ticker::awakes = 0;
    auto* ticker = GUtils::GetDontDestroyObjectWithMono<utiltest::Ticker>();
    EXPECT_EQ(ticker->gameObject()->name(), "utiltest.Ticker");
    EXPECT_EQ(GUtils::GetDontDestroyObjectWithMono<utiltest::Ticker>(), ticker);
    EXPECT_EQ(GUtils::GetOrAddComponent<utiltest::Ticker>(ticker->gameObject()), ticker);
    EXPECT_EQ(utiltest::Ticker::awakes, 1);

    engine::GameObject::Create("Doomed");
    engine::LoadScene("UtilNextScene");
    w.Step(2);
    EXPECT_EQ(w.Find("Doomed"), nullptr);
    EXPECT_EQ(w.Find("Services"), existing);
    EXPECT_EQ(w.Find("Fresh"), made);
    EXPECT_EQ(w.Find("utiltest.Ticker"), ticker->gameObject());
}

TEST(UtilDictionary, RebuildsFromParallelArraysInOrder) {
    SerializableDictionary<std::string, int> d;
    d.keys = {"b", "a", "b", "c"};
    d.values = {1, 2, 3};
    d.OnAfterDeserialize();
    std::vector<std::pair<std::string, int>> seen(d.begin(), d.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"b", 3}, {"a", 2}}));

    d["z"] = 9;
    d.OnBeforeSerialize();
    EXPECT_EQ(d.keys, (std::vector<std::string>{"b", "a", "z"}));
    EXPECT_EQ(d.values, (std::vector<int>{3, 2, 9}));

    struct Clip {
        std::string path;
    };
    AudioInfoDictionary<Clip> clips;
    clips.keys = {"click"};
    clips.values = {Clip{"Audio/click"}};
    clips.OnAfterDeserialize();
    EXPECT_EQ(clips.at("click").path, "Audio/click");
}

}  // namespace
