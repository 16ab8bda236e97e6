#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "tests/support/world.h"

namespace {

using engine::host::Options;
using engine::host::ParseArgs;

TEST(Host, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string errorPart;
    };
    const Case cases[] = {
        {{"--headless", "--frames", "10", "--dt", "0.25"}, true, ""},
        {{"--seconds", "2.5", "--data", "/tmp/x", "--settings", "s.json"}, true, ""},
        {{"--frames", "ten"}, false, "whole number"},
        {{"--frames", "-1"}, false, "whole number"},
        {{"--dt", "0"}, false, "--dt"},
        {{"--dt"}, false, "needs a value"},
        {{"--bogus"}, false, "unknown option"},
        {{"--screenshot", "shot.png", "--frames", "3"}, true, ""},
        {{"--screenshot", ""}, false, "needs a file"},
        {{"--autoplay", "--headless"}, true, ""},
        {{"--from-notification", "7"}, true, ""},
        {{"--from-notification", "seven"}, false, "notification id"},
        {{"--from-notification", "7x"}, false, "notification id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Options o;
        std::string error;
        bool help = false;
        EXPECT_EQ(ParseArgs(c.args, o, error, help), c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
    Options o;
    std::string error;
    bool help = false;
    ASSERT_TRUE(ParseArgs({"--frames", "10", "--dt", "0.25"}, o, error, help));
    EXPECT_EQ(*o.frames, 10u);
    EXPECT_EQ(o.dt, 0.25);
    EXPECT_FALSE(o.dataDir.empty());
    EXPECT_FALSE(o.autoplay);
    EXPECT_FALSE(o.fromNotification);
    ASSERT_TRUE(ParseArgs({"--autoplay", "--from-notification", "7"}, o, error, help));
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.fromNotification, 7);
}

TEST(Host, AScreenshotNeedsAWindow) {
    shelftest::World w;
    Options o;
    o.headless = true;
    o.frames = 1;
    o.dataDir = w.dataDir();
    o.screenshot = w.dataDir() + "/shot.png";
    EXPECT_EQ(engine::host::Run(o, "HostTestScene"), 2);
    EXPECT_FALSE(std::filesystem::exists(o.screenshot));
}

uint64_t g_frames = 0;
class FrameCounter : public engine::Component {
protected:
    void Update() override { g_frames = engine::Time::frameCount(); }
};
engine::SceneRegistration g_hostScene("HostTestScene", [](engine::Scene&) {
    engine::GameObject::Create("Counter")->AddComponent<FrameCounter>();
});

TEST(Host, RunsTheFirstSceneForTheGivenFramesAndRejectsBadSettings) {
    shelftest::World w;
    Options o;
    o.headless = true;
    o.frames = 12;
    o.dataDir = w.dataDir() + "/data";
    engine::Application::SetPackagePath("");
    o.autoplay = true;
    int hookRuns = 0;
    EXPECT_EQ(engine::host::Run(o, "HostTestScene",
                                [&](const Options& given) {
                                    ++hookRuns;
                                    EXPECT_TRUE(given.autoplay);
                                    EXPECT_EQ(engine::Time::frameCount(), 0u) << "before the first frame";
                                }),
              0);
    EXPECT_EQ(hookRuns, 1);
    EXPECT_EQ(g_frames, 12u);
    EXPECT_TRUE(std::filesystem::is_directory(o.dataDir));
    // The folder "package" beside this test program.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(engine::Application::packagePath(), (exe.parent_path() / "package").string());
    engine::Application::SetPackagePath("/elsewhere/package");
    EXPECT_EQ(engine::host::Run(o, "HostTestScene"), 0);
    EXPECT_EQ(engine::Application::packagePath(), "/elsewhere/package") << "a path set already is kept";
    engine::Application::SetPackagePath("");

    std::ofstream(w.dataDir() + "/bad.json") << "[1, 2";
    o.settingsFile = w.dataDir() + "/bad.json";
    EXPECT_EQ(engine::host::Run(o, "HostTestScene"), 2);
    o.settingsFile = w.dataDir() + "/missing.json";
    EXPECT_EQ(engine::host::Run(o, "HostTestScene"), 2);
}

TEST(Host, SaysWhenTheFirstSceneIsMissingAndSumsUpTheRun) {
    shelftest::World w;
    std::vector<std::string> warnings;
    int token = engine::AddLogListener([&](const engine::LogMessage& m) {
        if (m.type == engine::LogType::Warning) warnings.push_back(m.text);
    });
    Options o;
    o.headless = true;
    o.frames = 8;
    o.dt = 0.25;
    o.dataDir = w.dataDir() + "/data";
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine::host::Run(o, "NoSuchScene"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    engine::RemoveLogListener(token);
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.front().find("No scene \"NoSuchScene\" is registered"), std::string::npos);
    EXPECT_EQ(out.rfind("shelfgame: 8 frames, 2 s game time, ", 0), 0u) << out;
    EXPECT_NE(out.find(" s wall time\n"), std::string::npos) << out;
}

// A run that cannot go on: told on stderr and in the log, ended after that
// frame headless, with its own exit status; only the first report counts.
TEST(Host, AFatalReportEndsAHeadlessRunWithItsStatus) {
    shelftest::World w;
    Options o;
    o.headless = true;
    o.frames = 50;
    o.dataDir = w.dataDir() + "/data";
    g_frames = 0;
    engine::AddFramePoller(engine::FramePhase::Tweens, [] {
        if (g_frames == 3) engine::host::ReportFatal("the disk is gone");
        if (g_frames == 4) engine::host::ReportFatal("a second reason");
    });
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine::host::Run(o, "HostTestScene"), engine::host::kExitCannotGoOn);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_frames, 3u) << "the frame of the report was the last";
    EXPECT_EQ(err, "shelfgame: the disk is gone\n");
    EXPECT_TRUE(w.Logged("the disk is gone"));
    EXPECT_EQ(engine::host::Run(o, "HostTestScene"), 0) << "the next run starts clean";
    EXPECT_TRUE(engine::host::FatalMessage().empty());
}

}  // namespace
