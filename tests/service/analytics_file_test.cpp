// A headless run of the host with the desktop bridge: what the analytics
// file holds afterwards, and that it is written while the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/host/host.h"
#include "engine/json/json.h"
#include "src/service/log_event.h"
#include "tests/support/world.h"

namespace {

// Reads the file afresh on each call; a file that can't be opened gives an empty list.
std::vector<std::string> FileLines(const std::string& dir) {
    std::ifstream in(dir + "/" + engine::DesktopAnalyticsBridge::kFileName, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The host builds the scene itself, so the component hands its results to the test through these
// globals.
int g_frames = 0;
size_t g_linesDuringRun = 0;

// Reports one event a frame, as a level would.
class Reporter : public engine::Component {
protected:
    void Update() override {
        ++g_frames;
        // The name mixes a non-ASCII letter with quotes, so the file holds one line per call only
        // if both are encoded properly.
        LogEvent::I().Track("Frame").Add("n", g_frames).Add("Name", "Zoë \"x\"").CommonAttr(false).Send(true);
        // Taken at frame 100, past the first second of 64 frames, while the run is still going.
        if (g_frames == 100) g_linesDuringRun = FileLines(engine::Application::persistentDataPath()).size();
    }
};
// Registered during static initialization, so the host can find the scene by this name when the
// test starts it.
engine::SceneRegistration g_scene("AnalyticsFileScene", [](engine::Scene&) {
    engine::GameObject::Create("Reporter")->AddComponent<Reporter>();
});

TEST(AnalyticsFile, AHeadlessRunLeavesOneJsonObjectPerLine) {
    shelftest::World w;
    engine::Service<engine::AnalyticsBridge>::Install(std::make_shared<engine::DesktopAnalyticsBridge>());
    engine::host::Options o;
    o.headless = true;
    o.frames = 128;
    o.dt = 1.0 / 64;
    o.dataDir = w.dataDir() + "/run";
    engine::Application::SetPackagePath("");
    ASSERT_EQ(engine::host::Run(o, "AnalyticsFileScene"), 0);

    // One full second is 64 frames with three lines each, so at least 192 lines must be on disk by
    // frame 100.
    EXPECT_GE(g_linesDuringRun, 3u * 64) << "written at least once a second while running";
    const std::vector<std::string> lines = FileLines(o.dataDir);
    ASSERT_EQ(lines.size(), 3u * 128);  // analytics, attribution, Firebase per frame
    for (const std::string& line : lines) {
        engine::json::OrderedJson j;
        ASSERT_TRUE(engine::json::Parse(line, j) && j.is_object()) << line;
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
        // The ordered JSON type keeps the keys as written, so their order is checked too.
        EXPECT_EQ(keys, (std::vector<std::string>{"sink", "call", "event", "properties", "utc"}));
    }
    engine::json::OrderedJson last;
    engine::json::Parse(lines.back(), last);
    // Firebase comes third in each frame, so the last line is its report of frame 128.
    EXPECT_EQ(last["sink"], "FirebaseSDK");
    EXPECT_EQ(last["properties"]["n"], 128);
    EXPECT_EQ(last["properties"]["Name"], "Zoë \"x\"");
    // The run worked in its own directory; the path goes back to the test world's.
    engine::Application::SetPersistentDataPath(w.dataDir());
}

}  // namespace
