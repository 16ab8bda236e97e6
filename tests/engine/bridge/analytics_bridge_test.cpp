// The reporting bridge: the desktop file's lines and when they reach the
// disk, a folder that cannot be written, and the recording fake's format.
#include "engine/bridge/analytics_bridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/service.h"
#include "engine/json/json.h"
#include "tests/support/world.h"

namespace {

using engine::AnalyticsBridge;
using engine::DesktopAnalyticsBridge;
using engine::Service;

// Reads what is on disk, not what the bridge still buffers. A file that does not exist yet gives
// an empty list, since the stream fails to open and getline stops at once. Binary mode keeps line
// endings untranslated.
std::vector<std::string> FileLines(const std::string& dir) {
    std::ifstream in(dir + "/" + DesktopAnalyticsBridge::kFileName, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A test world whose reporting service is swapped for the desktop bridge. The world member is
// built first, then the constructor body installs the bridge. The service owns it; desktop only
// gives access to Flush and the buffer size, and must not be used after another bridge is
// installed.
struct DesktopWorld {
    shelftest::World w;
    DesktopAnalyticsBridge* desktop = nullptr;
    DesktopWorld() {
        auto bridge = std::make_unique<DesktopAnalyticsBridge>();
        desktop = bridge.get();
        Service<AnalyticsBridge>::Install(std::move(bridge));
    }
    std::vector<std::string> Lines() const { return FileLines(w.dataDir()); }
};

TEST(DesktopAnalyticsBridge, OneJsonObjectPerCallWithTheAbsentPartsLeftOut) {
    DesktopWorld d;
    // The extra 25 ms show that the timestamp keeps milliseconds, padded to three digits as .025.
    d.w.clock().SetUtcMs(shelftest::World::UtcMs(2026, 3, 10, 4, 0, 0) + 25);
    auto& bridge = Service<AnalyticsBridge>::Get();
    bridge.Call("ThinkingAnalyticsSDK", "track", "Level_Start", R"({"Level_ID":3,"Name":"Zoë"})");
    // No properties at all leaves the key out of the line, unlike the text "null" in the last
    // call, which is written as a JSON null.
    bridge.Call("FacebookSDK", "logAppEvent", "fb_Level", std::nullopt);
    bridge.Call("ThinkingAnalyticsSDK", "userSet", "", R"({"MaxLevel":2})");
    bridge.Call("AppsflyerSDK", "sendEvent", "a\"b\n", "null");
    // Calls only fill a buffer, so without this the file would have nothing to compare yet.
    ASSERT_TRUE(d.desktop->Flush());
    EXPECT_EQ(
        d.Lines(),
        (std::vector<std::string>{
            R"({"sink":"ThinkingAnalyticsSDK","call":"track","event":"Level_Start","properties":{"Level_ID":3,"Name":"Zoë"},"utc":"2026-03-10T04:00:00.025Z"})",
            R"({"sink":"FacebookSDK","call":"logAppEvent","event":"fb_Level","utc":"2026-03-10T04:00:00.025Z"})",
            R"({"sink":"ThinkingAnalyticsSDK","call":"userSet","properties":{"MaxLevel":2},"utc":"2026-03-10T04:00:00.025Z"})",
            R"({"sink":"AppsflyerSDK","call":"sendEvent","event":"a\"b\u000a","properties":null,"utc":"2026-03-10T04:00:00.025Z"})"}));
    // Every line has to parse as an object by itself, since a reader takes the file line by line.
    for (const std::string& line : d.Lines()) {
        engine::json::OrderedJson j;
        EXPECT_TRUE(engine::json::Parse(line, j) && j.is_object()) << line;
    }
}

TEST(DesktopAnalyticsBridge, LinesReachTheFileWithinAFrameAndAtPauseAndQuit) {
    DesktopWorld d;
    auto& bridge = Service<AnalyticsBridge>::Get();
    bridge.Call("ThinkingAnalyticsSDK", "track", "A", "{}");
    EXPECT_TRUE(d.Lines().empty()) << "buffered";
    // One frame is enough to move the buffered line to disk.
    d.w.Step(1, 1.0 / 64);
    EXPECT_EQ(d.Lines().size(), 1u);

    bridge.Call("ThinkingAnalyticsSDK", "track", "B", "{}");
    d.w.Step();
    d.w.Pause();
    EXPECT_EQ(d.Lines().size(), 2u);
    d.w.Resume();

    bridge.Call("ThinkingAnalyticsSDK", "track", "C", "{}");
    // No frame runs between the call and the quit, so the third line can only have been written by
    // the quit itself.
    engine::Application::SendQuit();
    EXPECT_EQ(d.Lines().size(), 3u);

    bridge.Call("ThinkingAnalyticsSDK", "track", "D", "{}");
    // Removing the bridge ends the life of the object behind the bridge reference, so from here on
    // only the file is read.
    Service<AnalyticsBridge>::Install(nullptr);  // the bridge going writes what it holds
    EXPECT_EQ(d.Lines().size(), 4u);
}

TEST(DesktopAnalyticsBridge, AFolderThatCannotBeWrittenKeepsTheLines) {
    DesktopWorld d;
    const std::string dir = d.w.dataDir() + "/later";
    // The folder does not exist, and flushing does not create it. Each failed flush returns false
    // and keeps its lines, while the message is logged once for the two failures.
    engine::Application::SetPersistentDataPath(dir);
    auto& bridge = Service<AnalyticsBridge>::Get();
    bridge.Call("ThinkingAnalyticsSDK", "track", "A", "{}");
    EXPECT_FALSE(d.desktop->Flush());
    bridge.Call("ThinkingAnalyticsSDK", "track", "B", "{}");
    EXPECT_FALSE(d.desktop->Flush());
    EXPECT_EQ(d.w.CountLogged("Analytics: cannot write"), 1);
    EXPECT_GT(d.desktop->bufferedBytes(), 0u);

    std::filesystem::create_directories(dir);
    // With the folder in place one flush writes both held lines, A and B, so the earlier failures
    // lost nothing.
    EXPECT_TRUE(d.desktop->Flush());
    EXPECT_EQ(FileLines(dir).size(), 2u);
    // Points the path back at the world's own folder before the world is torn down.
    engine::Application::SetPersistentDataPath(d.w.dataDir());
}

TEST(FakeAnalyticsBridge, RecordsEachCallInOrder) {
    shelftest::World w;
    // No install is needed here: the bridge a plain test world provides is the recorder that
    // analytics() reads.
    auto& bridge = Service<AnalyticsBridge>::Get();
    bridge.Call("ThinkingAnalyticsSDK", "track", "Level_Start", R"({"Level_ID":3})");
    bridge.Call("FacebookSDK", "logAppEvent", "fb_Level", std::nullopt);
    bridge.Call("ThinkingAnalyticsSDK", "userSet", "", R"({"A":1})");
    // The recorded form is sink.call(event, properties), with absent parts dropped along with
    // their comma. The property text appears exactly as it was passed.
    EXPECT_EQ(
        w.analytics().Lines(),
        (std::vector<std::string>{R"(ThinkingAnalyticsSDK.track(Level_Start, {"Level_ID":3}))",
                                  "FacebookSDK.logAppEvent(fb_Level)", R"(ThinkingAnalyticsSDK.userSet({"A":1}))"}));
    EXPECT_EQ(w.analytics().ToSink("ThinkingAnalyticsSDK").size(), 2u);
    // Properties() gives the recorded text as JSON, so a test can check one value without matching
    // the whole string.
    EXPECT_EQ(w.analytics().calls().at(0).Properties()["Level_ID"], 3);
}

}  // namespace
