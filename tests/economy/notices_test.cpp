// Server notices against the loopback game service (and a scripted server
// for the replies it never gives): which notice is held, when it shows, the
// request as sent, and the dialog's size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/device/device.h"
#include "engine/settings/settings.h"
#include "engine/ui/rect_transform.h"
#include "src/app/service_address.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/data/db.h"
#include "src/economy/notice_http_mgr.h"
#include "src/home/scene_main.h"
#include "src/service/http_senders.h"
#include "src/ui/dialog_base.h"
#include "tests/support/loopback_server.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using DedazAvodu::NoticeInfo;
using NoticeList = DedazAvodu::ServerDataListRoot<NoticeInfo>;
using Orvel::UI::Layer::LayerContent;

// The shared test settings with the address of the game service replaced, so requests go to the
// local server of the test.
nlohmann::json GameSettings(const std::string& base) {
    nlohmann::json s = servicetest::Settings();
    s["gameServiceBaseUrl"] = base;
    return s;
}

// The notice dialogs open now.
std::vector<NoticeDialog*> OpenNotices(engine::GameObject* root) {
    // A missing root gives an empty list, so a caller can count the dialogs without a check of its
    // own.
    return root ? root->GetComponentsInChildren<NoticeDialog>(false) : std::vector<NoticeDialog*>{};
}

// Runs the home and its notice requests against a real service on the loopback address. The world
// comes first because the service keeps its data in the world's folder.
class Notices : public ::testing::Test {
protected:
    shelftest::World world;
    gameservice::GameService service{servicetest::ServiceOptions(world.dataDir() + "/service")};
    shelftest::Screens* screens = nullptr;
    int replies = 0;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(service.Start(error)) << error;
        // The address is known only once the service has started, and the settings must hold it
        // before the app's services are installed.
        engine::settings::SetDocument(GameSettings(service.BaseUrl()));
        App::InstallServices();
        App::UseService(service.BaseUrl());
        ASSERT_TRUE(DB::Init());
        screens_ = std::make_unique<shelftest::Screens>(world);
        screens = screens_.get();
        // Counts answers of any kind, so a test can wait for the end of a request even when it
        // brings nothing new.
        DispatcherMgr::On(NoticeHttpMgr::RequestKey, [this](NoticeList*) { ++replies; });
    }
    void TearDown() override { service.Stop(); }

    // The ASSERT checks in these helpers leave the helper, not the test that called it.
    void Publish(int id, const std::string& title, const std::string& content) {
        // A request the home sent before would answer without this notice,
        // and an ask made while it is in flight is dropped.
        ASSERT_TRUE(world.RunUntil([] { return !OwnHttpMgr::I().InFlight(NoticeHttpMgr::RequestKey); }, 10.0));
        std::string error;
        ASSERT_TRUE(service.PutNotice({{"id", id}, {"title", title}, {"content", content}}, error)) << error;
    }
    // Asks and waits for the reply.
    void Ask() {
        // Read before the request goes out; otherwise a quick answer could be counted already and
        // the wait would not end.
        const int before = replies;
        NoticeHttpMgr::Instance()->GetNotice();
        // The home may have asked as well: wait until no notice request is left.
        ASSERT_TRUE(world.RunUntil(
            [&] { return replies > before && !OwnHttpMgr::I().InFlight(NoticeHttpMgr::RequestKey); }, 10.0));
    }
    // The comparison adds 1 for a request to the notice path and 0 for others.
    int NoticeRequests() {
        int n = 0;
        for (const auto& e : service.RequestLog()) n += e.target == NoticeHttpMgr::Path;
        return n;
    }
    std::vector<NoticeDialog*> Shown() { return OpenNotices(screens->layers()->gameObject()); }
    // Joins title and way of opening of the shown notices in the order they were reported, as in
    // "Seven/Home".
    std::vector<std::string> Announced() {
        std::vector<std::string> out;
        for (const auto* r : world.analytics().OfEvent("Announcement_Show")) {
            auto p = r->Properties();
            out.push_back(p["Name"].get<std::string>() + "/" + p["OpenWay"].get<std::string>());
        }
        return out;
    }
    // The home layer with the home screen on it.
    void OpenHome() {
        // The layer must exist before the home screen is opened on it.
        screens->layers()->CreateLayer(0);
        ASSERT_TRUE(screens->Open<SceneMain>("Prefabs/Scenes/MainScene", 0));
        world.Step();
    }

private:
    // Created in SetUp once the data is ready, which is why it is a pointer; the tests use the
    // plain pointer above and do not own it.
    std::unique_ptr<shelftest::Screens> screens_;
};

TEST_F(Notices, TheHighestIdIsHeldAndAnEqualOneShowsNothingAgain) {
    // The higher id is published first, so picking the notice that came last would give 5 and
    // fail.
    Publish(7, "Seven", "The seventh notice");
    Publish(5, "Five", "The fifth notice");
    NoticeHttpMgr* m = NoticeHttpMgr::Instance();
    world.Step();
    Ask();
    ASSERT_TRUE(m->noticeInfo());
    EXPECT_EQ(m->noticeInfo()->id, 7);
    EXPECT_TRUE(m->readyToShow());
    EXPECT_EQ(m->listNotices().size(), 2u);
    EXPECT_TRUE(Shown().empty()) << "no home layer: the notice waits";

    // Moves the notice from waiting to queued: the ready flag is cleared and one opener is added.
    // The second call finds the flag down and adds nothing.
    m->CanShowNotice("Home");
    EXPECT_FALSE(m->readyToShow());
    ASSERT_EQ(PopDialogManager::Queue().size(), 1u);
    m->CanShowNotice("Home");
    EXPECT_EQ(PopDialogManager::Queue().size(), 1u) << "queued once";
    ASSERT_TRUE(PopDialogManager::Pop());
    world.Step();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(screens->Text(Shown()[0], "Content"), "The seventh notice");
    EXPECT_EQ(Announced(), std::vector<std::string>{"Seven/Home"});
    auto props = world.analytics().OfEvent("Announcement_Show")[0]->Properties();
    EXPECT_TRUE(props.contains("IsNew") && props.contains("Level_ID"));

    // 7 again: nothing new to show.
    Ask();
    // The service still lists 5 and 7. The highest id equals the one already held, so the flag
    // stays down; 8 is higher and raises it again.
    EXPECT_EQ(m->noticeInfo()->id, 7);
    EXPECT_FALSE(m->readyToShow());

    Publish(8, "Eight", "The eighth notice");
    Ask();
    EXPECT_EQ(m->noticeInfo()->id, 8);
    EXPECT_TRUE(m->readyToShow());
}

TEST_F(Notices, AReplyAtHomeShowsAtOnceAndOneDuringALevelWaitsForTheReturnHome) {
    OpenHome();
    Publish(3, "Three", "Hello from the service");
    NoticeHttpMgr* m = NoticeHttpMgr::Instance();
    world.Step();
    // With the home layer visible, the reply itself leads to the dialog, without CanShowNotice
    // being called by the test.
    Ask();
    world.Step();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_FALSE(m->readyToShow());
    EXPECT_TRUE(PopDialogManager::Queue().empty()) << "shown outside the queue";
    EXPECT_EQ(Announced(), std::vector<std::string>{"Three/Home"});
    ASSERT_TRUE(screens->Click(Shown()[0], "BtnYes"));
    // The dialog needs some frames to close; it must be gone before the next notice is counted.
    world.Step(64);
    EXPECT_TRUE(Shown().empty());

    // In a level the home layer is hidden: the reply only holds the notice.
    screens->layers()->SetLayerVisible(0, false);
    Publish(4, "Four", "Another one");
    Ask();
    world.Step();
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(m->readyToShow());
    // Showing the layer again stands for the way back from a level. No new request is made, so the
    // notice that opens is the held one.
    screens->layers()->SetLayerVisible(0, true);
    world.Step();
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Announced(), (std::vector<std::string>{"Three/Home", "Four/Home"}));
}

TEST_F(Notices, TheHomeAsksWhenTheClockIsSetAndNoFetchWhileANoticeWaitsOnASetClock) {
    OpenHome();
    // Hidden so that the notice stays waiting after it arrives. On a visible home it would open
    // and clear the flag that the rest of the test needs.
    screens->layers()->SetLayerVisible(0, false);
    Publish(2, "Two", "Waiting");
    Orvel::Time::TimeManager* clock = Orvel::Time::TimeManager::Instance();
    // Setting the clock is the only thing the test asks for; the notice request that follows is
    // made by the home itself.
    clock->GetServerTime();
    ASSERT_TRUE(world.RunUntil([&] { return clock->IsServerTimeSynced() && replies > 0; }, 10.0));
    EXPECT_EQ(NoticeRequests(), 1) << "asked on \"ServerTimeSynced\"";
    ASSERT_TRUE(NoticeHttpMgr::Instance()->readyToShow());
    NoticeHttpMgr::Instance()->GetNotice();
    // Gives a request eight frames to go out, so the unchanged count shows that none was made.
    world.Step(8);
    EXPECT_EQ(NoticeRequests(), 1);
}

TEST(NoticeRequest, TheRequestAsSentAndRepliesThatChangeNothing) {
    shelftest::LoopbackServer server;
    shelftest::World world;
    nlohmann::json settings = GameSettings(server.BaseUrl());
    engine::settings::SetDocument(settings);
    App::InstallServices();
    App::UseService(server.BaseUrl());
    ASSERT_TRUE(DB::Init());
    std::string reply;
    // The handler reads reply when a request arrives, so changing the string is enough to give the
    // next case another answer.
    server.Handle("POST", NoticeHttpMgr::Path, [&reply](const httplib::Request&, httplib::Response& res) {
        res.set_content(reply, "application/json");
    });
    int replies = 0;
    DispatcherMgr::On(NoticeHttpMgr::RequestKey, [&replies](NoticeList*) { ++replies; });
    NoticeHttpMgr* m = NoticeHttpMgr::Instance();
    world.Step();

    const std::string list = R"([{"id":4,"title":"t","content":"c"}])";
    const struct {
        const char* name;
        std::string body;
        bool held;
    } cases[] = {
        {"success is 0, not 1", R"({"code":1,"msg":"ok","data":)" + list + "}", false},
        {"an empty list", R"({"code":0,"msg":"ok","data":[]})", false},
        {"no envelope", "<html>gateway</html>", false},
        {"a list", R"({"code":0,"msg":"ok","data":)" + list + "}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reply = c.body;
        const int before = replies;
        m->GetNotice();
        ASSERT_TRUE(world.RunUntil([&] { return replies > before; }, 10.0));
        EXPECT_EQ(m->noticeInfo().has_value(), c.held);
        EXPECT_EQ(m->readyToShow(), c.held);
    }

    // Requests to other paths are left out, which leaves one for each of the four cases.
    std::vector<shelftest::LoopbackServer::Seen> seen;
    for (const auto& r : server.requests())
        if (r.target == NoticeHttpMgr::Path) seen.push_back(r);
    ASSERT_EQ(seen.size(), 4u);
    const auto& first = seen[0];
    EXPECT_EQ(first.headers.find("Authorization")->second, servicetest::kNoticeToken) << "the bare token";
    const auto at = static_cast<int64_t>(std::trunc(Orvel::Time::TimeManager::Instance()->ServerTimeUTC()));
    // Both values are whole seconds. The clock ran on while the four cases were played, so the
    // difference may be up to two seconds.
    EXPECT_NEAR(static_cast<double>(nlohmann::json::parse(first.body)["fromTime"].get<int64_t>()),
                static_cast<double>(at), 2.0);
    // The plain json type sorts its keys, so the order of the fields as sent can be checked only
    // with the ordered type.
    const nlohmann::ordered_json sent = nlohmann::ordered_json::parse(first.body);
    std::vector<std::string> order;
    for (auto it = sent.begin(); it != sent.end(); ++it) order.push_back(it.key());
    EXPECT_EQ(order, (std::vector<std::string>{"fromTime", "projId", "system", "ver"}));
    EXPECT_EQ(sent["projId"], servicetest::kNoticeProject);
    EXPECT_EQ(sent["system"], "android");
    EXPECT_EQ(sent["ver"], engine::Device::Current().AppVersion());
    // The token is sent with each request but must not appear in a log line.
    for (const auto& line : world.logs()) EXPECT_EQ(line.text.find(servicetest::kNoticeToken), std::string::npos);
}

// The largest height is 0.815625 of the screen height up to 1280, which gives 783 at 960 and 1044
// at 1280, and then stays at 1044.
TEST(NoticeDialogSize, ThePanelFollowsTheTextBetweenItsBounds) {
    struct Case {
        const char* name;
        int screenHeight;
        int lines;
        float maxHeight;
    };
    const Case cases[] = {
        {"a screen 960 high", 960, 60, 783.0f},
        {"a screen 1280 high", 1280, 60, 1044.0f},
        {"a tall screen", 2400, 60, 1044.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shelftest::World world;
        // The width keeps a 9 to 16 ratio, for example 540 by 960.
        shelftest::Screens screens(world, c.screenHeight * 9 / 16, c.screenHeight);
        auto* dialog = SceneMgr::AddTopNode<NoticeDialog>(NoticeDialog::TemplatePath);
        ASSERT_TRUE(dialog);
        EXPECT_FLOAT_EQ(dialog->bgMaxHeight, c.maxHeight);
        std::string text;
        // Sixty lines are taller than the largest bound of 1044, so the bound and not the text
        // decides the height.
        for (int i = 0; i < c.lines; ++i) text += "Line " + std::to_string(i) + "\n";
        dialog->Show(text, nullptr);
        EXPECT_FLOAT_EQ(dialog->bgHeight, c.maxHeight) << "a long notice stops at the largest height";
        auto& root = static_cast<engine::RectTransform&>(*dialog->tfRoot.get());
        EXPECT_FLOAT_EQ(root.sizeDelta().y, c.maxHeight);
    }

    shelftest::World world;
    shelftest::Screens screens(world);
    auto* dialog = SceneMgr::AddTopNode<NoticeDialog>(NoticeDialog::TemplatePath);
    ASSERT_TRUE(dialog);
    dialog->Show("", nullptr);
    // The frame adds 324 to the height of the text, so an empty text gives 324 and one line gives
    // its own height plus 324.
    EXPECT_FLOAT_EQ(dialog->bgHeight, 324.0f) << "never below the frame";
    // Markup from the service is shown as written.
    dialog->Show("<b>Big</b> news", nullptr);
    const float oneLine = dialog->contens->preferredHeight();
    EXPECT_GT(oneLine, 0.0f);
    EXPECT_FLOAT_EQ(dialog->bgHeight, oneLine + 324.0f);
    // With rich text off the tags count as ordinary characters, so a notice cannot change its own
    // look.
    EXPECT_FALSE(dialog->contens->supportRichText);
    EXPECT_EQ(dialog->contens->text, "<b>Big</b> news");
}

}  // namespace
