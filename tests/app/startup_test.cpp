/*
 * Runs the game's start-up against a small content package built for each run, with network,
 * login, store, device and level start faked, and checks its timing, what the player sees and what
 * is stored. A Startup object packs the content, installs the fakes and records progress texts
 * with the frame they came in. A test then sets preferences, HTTP replies or the frame length,
 * calls Launch, and steps frames until home opens or the start stops. The store never calls back
 * and the login answers only when told, so their waits run to full length and can be checked as
 * frame counts.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge/analytics_bridge.h"
#include "engine/bridge/platform_bridge.h"
#include "engine/bundle/pack.h"
#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/net/fake_http.h"
#include "engine/prefs/pref_store.h"
#include "engine/settings/settings.h"
#include "engine/ui/text.h"
#include "src/app/application_loader.h"
#include "src/app/init_manager.h"
#include "src/app/loading_manager.h"
#include "src/app/services.h"
#include "src/config/user_label_getters.h"
#include "engine/core/kernel.h"
#include "src/economy/global.h"
#include "src/data/db.h"
#include "src/economy/player_manager.h"
#include "src/economy/startup_neighbours.h"
#include "src/gameplay/level_start.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_content.h"
#include "src/service/data_center_login_mgr.h"
#include "src/ui/common_boxes.h"
#include "src/ui/layer_manager.h"
#include "tests/support/files.h"
#include "tests/support/world.h"

namespace fs = std::filesystem;
using Orvel::Loading::ApplicationLoader;
using Orvel::Loading::LoadingProgressUpdated;
using Orvel::UI::Layer::LayerManager;

namespace {

// A quarter of a second is exact in binary, so eight frames add up to exactly 2.0 s and the frame
// differences checked below carry no rounding.
constexpr double kDt = 0.25;

// A store whose initialisation fails: it never calls back.
class FailingStore final : public IStoresMgr {
public:
    // The callback is dropped, so the store step can end only by its time limit; calls tells how
    // many start-ups got this far.
    void Init(std::function<void(bool)>) override { ++calls; }
    int calls = 0;
};

// A guest login the test answers when it likes.
class HeldLogin final : public IOwnServerLogin {
public:
    // Nothing is answered here. The callback is kept, so a test decides whether the login comes
    // late or not at all.
    void Login(LoginPlatform type, Authentication::LoginCallback cb) override {
        platform = type;
        pending = std::move(cb);
    }
    // Code 1 means success and passes the reply, which lives only as long as this call; another
    // code passes result 0 and a null reply.
    void Answer(int code, const std::string& token, const std::string& user) {
        Authentication::ServerInfo reply;
        reply.code = code;
        Authentication::User who;
        who.UserId = user;
        reply.data = Authentication::Data{who, token};
        // pending is emptied before the callback runs, so a second Answer does nothing, and a
        // Login made from within the callback is kept for the next one.
        if (auto cb = std::exchange(pending, {})) cb(platform, code == 1 ? 1 : 0, code == 1 ? &reply : nullptr);
    }
    // Starts as Abort, so reading Guest later shows that Login really was called.
    LoginPlatform platform = LoginPlatform::Abort;
    Authentication::LoginCallback pending;
};

// Counts the requests for a level without building one, and keeps the two ways in apart: a new
// player is sent straight to level 1 through CreateLevel, the play button goes through
// RestoreOrNewLevel.
class CountingLevelStart final : public Orvel::Tessarine::GamePlay::ILevelStart {
public:
    void CreateLevel() override { ++calls; }
    void RestoreOrNewLevel() override { ++entries; }
    int calls = 0;    // built without the energy test
    int entries = 0;  // entered through it
};

// What Pack puts into the package. The defaults give content that starts; a test case turns one
// flag to get one fault.
struct Content {
    bool shaders = true;
    bool words = true;
    bool common = true;
    bool versionFile = true;
    bool damagedConst = false;  // config/const overwritten after packing
};

// One start-up from a fresh world to home, with handles to the fakes so that a test can answer
// them or read their counters.
class Startup {
public:
    // The fakes are installed after App::InstallServices so that they are the ones in force when
    // Launch runs. Nothing is started here, which leaves room for a test to prepare stored records
    // and replies.
    explicit Startup(Content content = {}) {
        Pack(content);
        engine::settings::SetDocument({{"gameServiceBaseUrl", "http://127.0.0.1:9"}});
        App::InstallServices();
        auto device = std::make_unique<engine::FakeDevice>();
        // Without a network the patch step ends at once and adds no waiting time to the frame
        // counts.
        device->reachability = engine::NetworkReachability::NotReachable;
        engine::Device::SetCurrent(std::move(device));
        http = &engine::FakeHttp::Install();
        auto bridge = std::make_unique<engine::FakePlatformBridge>();
        // Taken before the move below hands the bridge to the service; this pointer does not own
        // it.
        platform = bridge.get();
        engine::Service<engine::PlatformBridge>::Install(std::move(bridge));
        store = std::make_shared<FailingStore>();
        engine::Service<IStoresMgr>::Install(store);
        login = std::make_shared<HeldLogin>();
        engine::Service<IOwnServerLogin>::Install(login);
        levels = std::make_shared<CountingLevelStart>();
        engine::Service<Orvel::Tessarine::GamePlay::ILevelStart>::Install(levels);
        // One event adds one entry to both lists, so texts[i] was reported in frames[i]. The
        // handler holds this, so the object must stay where it was built.
        subscriber.Subscribe<LoadingProgressUpdated>([this](LoadingProgressUpdated* e) {
            texts.push_back(SceneLoading::ProgressText(e->Progress()));
            frames.push_back(frame);
        });
    }

    // Records and replies that the start-up reads must be in place before this call. It also runs
    // the first frame, number 1.
    void Launch() {
        engine::LoadScene("MainScene");
        Step();
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // Counted before the world steps, so an event raised during the frame carries that
            // frame's own number.
            ++frame;
            world.Step(1, dt);
        }
    }
    // Frames until home is open, at most cap.
    bool RunToHome(int cap = 200) {
        // Home counts as open only when the loading screen has left layer 4 too. The default cap
        // of 200 frames is 50 s at 0.25 s a frame.
        for (int i = 0; i < cap; ++i) {
            if (SceneMain::ins() && !Loading()) return true;
            Step();
        }
        return false;
    }
    // The home tab's page, once the tab bar has shown it (at most a second).
    SceneMainContent* HomePage() {
        // The page can be found before its level label is filled, so an empty text still counts as
        // not ready. Null means that it never became ready.
        for (int i = 0; i < 64; ++i) {
            SceneMainContent* page =
                SceneMain::ins() ? SceneMain::ins()->gameObject()->GetComponentInChildren<SceneMainContent>() : nullptr;
            if (page && page->ttLevel && !page->ttLevel->text.empty()) return page;
            Step();
        }
        return nullptr;
    }
    // Null when layer 4 has no controller, has no content, or shows something other than the
    // loading screen.
    SceneLoading* Loading() const {
        auto* c = LayerManager::Instance()->GetLayerController(4);
        return c ? dynamic_cast<SceneLoading*>(c->CurrentContent()) : nullptr;
    }
    // The frame (1-based, counted from the launch) of the first progress text.
    int FrameOf(const std::string& text) const {
        // A text can be reported more than once and the first report counts. A text never reported
        // gives -1, so the tests check that a start frame is above 0 before they subtract it.
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return frames[i];
        return -1;
    }

    // Declared first, so it exists before the constructor body packs into its data folder and is
    // destroyed after the members below.
    shelftest::World world;
    double dt = kDt;
    engine::FakeHttp* http = nullptr;
    engine::FakePlatformBridge* platform = nullptr;
    std::shared_ptr<FailingStore> store;
    std::shared_ptr<HeldLogin> login;
    std::shared_ptr<CountingLevelStart> levels;
    Orvel::EventSystem::EventSubscriber subscriber;
    std::vector<std::string> texts;
    std::vector<int> frames;
    int frame = 0;

private:
    // A separate void method because ASSERT_TRUE cannot be used in a constructor. A failed
    // assertion leaves this method only, before the package path is set.
    void Pack(const Content& c) {
        const fs::path dir = fs::path(world.dataDir()) / "fixture";
        using shelftest::WriteText;
        if (c.shaders) WriteText(dir / "content/shaders/Main.txt", "shader");
        WriteText(dir / "content/ui/Title.txt", "title");
        if (c.common)
            WriteText(dir / "content/config/const/CommonConst.txt",
                      "#key,value,note\nEnergyAndPropInfo,10:3|14:2,novice\n");
        WriteText(dir / "content/config/const/AdsConst.txt", "#key,value,note\nHintAdNum,3,\nBackAdNum,2,\n");
        // One entry ends in CRLF and the other in LF, so the reader meets both line endings.
        if (c.words) WriteText(dir / "resources/WordsBlock.txt", "badword\r\nworse\n");
        // Made even when the word list is left out, so the packer still gets an existing folder
        // and the fault shows at start-up, not while packing.
        fs::create_directories(dir / "resources");
        engine::bundle::PackOptions o;
        o.source = dir / "content";
        o.output = dir / "package";
        o.resources = dir / "resources";
        ASSERT_TRUE(engine::bundle::Pack(o).ok);
        // Taken away after packing: the package is first built whole and then spoiled.
        if (!c.versionFile) fs::remove(dir / "package/publish/vc.json");
        // The ui bundle's bytes replace those of config/const, so that file is present but holds
        // the wrong content. This reaches the damaged bundle message, not the missing one.
        if (c.damagedConst)
            fs::copy_file(dir / "package/bundles/ui.bytes", dir / "package/bundles/config/const.bytes",
                          fs::copy_options::overwrite_existing);
        engine::Application::SetPackagePath((dir / "package").string());
    }
};

// The logo and the loading screen show the game's picture and its name.
TEST(Startup, TheLogoAndTheLoadingScreenShowThePictureAndTheName) {
    shelftest::World world;
    // A failed ASSERT leaves just this lambda and the test goes on, so where tells which of the
    // two screens failed.
    const auto expectLogo = [](engine::GameObject* root, const char* where) {
        engine::GameObject* logo = shelftest::World::FindPart(root, "Logo");
        ASSERT_TRUE(logo) << where;
        ASSERT_TRUE(logo->GetComponent<engine::Image>()) << where;
        EXPECT_EQ(logo->GetComponent<engine::Image>()->sprite, "logo") << where;
        EXPECT_EQ(shelftest::World::TextOf(shelftest::World::FindPart(root, "GameName")), kGameName) << where;
    };
    engine::GameObject* loading = engine::Instantiate("Prefabs/Scenes/LoadingScene");
    ASSERT_TRUE(loading);
    expectLogo(loading, "loading screen");
    engine::DestroyImmediate(loading);
    engine::LoadScene("Logo");
    world.Step(1, 1.0 / 64);
    engine::GameObject* canvas = engine::FindObject("Canvas");
    ASSERT_TRUE(canvas);
    expectLogo(canvas, "logo scene");
    // The name fades in with the picture.
    world.Step(64, 1.0 / 64);
    // One frame and then 64 more of 1/64 s make slightly over a second, by which time the name
    // must be more than half opaque.
    EXPECT_GT(shelftest::World::FindPart(canvas, "GameName")->GetComponent<engine::Text>()->color.a, 0.5f);
}

TEST(Startup, OfflineNewPlayerReachesHomeThroughTimedSteps) {
    Startup s;
    s.Launch();
    ASSERT_TRUE(s.RunToHome());

    // The progress texts climb to 100.00% and never beyond.
    ASSERT_FALSE(s.texts.empty());
    // The last report must be the full bar, so the texts end on it and not merely pass it.
    EXPECT_EQ(s.texts.back(), "100.00%");
    // std::stod reads the leading number and stops at the percent sign.
    for (const std::string& t : s.texts) EXPECT_LE(std::stod(t), 100.0) << t;
    // 12.3456 becomes 12.35: the text is rounded to two decimals, where cutting off would give
    // 12.34.
    EXPECT_EQ(SceneLoading::ProgressText(0.123456f), "12.35%");

    // Without network the patch step ends at its first advance: the frame
    // after the previous step ended.
    EXPECT_EQ(s.FrameOf("25.00%") - s.FrameOf("16.67%"), 2);
    // The login reports 0.25 s / 2.0 s first and 2.0 s / 2.0 s (its half of
    // the bar full) 7 frames later: 8 advances of 0.25 s.
    const int loginStart = s.FrameOf(SceneLoading::ProgressText((5 + 0.125f) / 12));
    // The bar is counted in twelfths: the first login report is 5.125 / 12, or 42.71%, and the
    // full half is 6 / 12, or 50.00%. The first of eight advances is already a report, hence 7
    // frames between them and not 8.
    const int loginEnd = s.FrameOf("50.00%");
    ASSERT_GT(loginStart, 0);
    EXPECT_EQ(loginEnd - loginStart, 7);
    EXPECT_TRUE(s.world.Logged("Start-up: no login within 2.0 s; going on offline"));
    // The failing store costs the full 2.0 s too.
    EXPECT_EQ(s.store->calls, 1);
    // The same count for the store: 9.125 / 12 is 76.04% and 10 / 12 is 83.33%, again 7 frames
    // apart.
    const int storeStart = s.FrameOf(SceneLoading::ProgressText((9 + 0.125f) / 12));
    ASSERT_GT(storeStart, 0);
    EXPECT_EQ(s.FrameOf(SceneLoading::ProgressText(10.0f / 12)) - storeStart, 7);

    // Home on layer 0, the loading screen gone from layer 4, a new player sent to level 1.
    EXPECT_EQ(LayerManager::Instance()->GetLayerController(0)->CurrentContent(), SceneMain::ins().get());
    EXPECT_EQ(LayerManager::Instance()->GetLayerController(4)->ContentCount(), 0);
    // CreateLevel was used, so the first level is entered without the energy test.
    EXPECT_EQ(s.levels->calls, 1);
    SceneMainContent* page = s.HomePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ttLevel->text, "LEVEL 1");
    EXPECT_EQ(s.world.analytics().OfEvent("Start_Begin_Game").size(), 1u);
    // The novice gift and the SDK stand-ins.
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 3);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 2);
    const std::vector<std::string> sdks{"VeskUtils.initialize()", "PlatformHelper.init()",
                                        "ThinkingAnalyticsSDK.initialize(, )", "ThinkingAnalyticsSDK.identify(fake-device-id)",
                                        "ThinkingAnalyticsSDK.enableAutoTrack()",
                                        "AppsflyerSDK.setCustomerUserId(fake-device-id)", "AppsflyerSDK.initialize()",
                                        R"(AdvertisingProxy.initialize({"AppID":"","RewardUnitID":"","InterstitialID":"","BannerID":""}, Admob))", "FirebaseSDK.initialize()",
                                        "FacebookSDK.initialize()",
                                        // the home's first frame
                                        "AdvertisingProxy.hideBanner()"};
    // The whole list is compared, so a changed order or an additional bridge call fails as well as
    // a lost one.
    EXPECT_EQ(s.platform->Lines(), sdks);
}

// 0.3 s frames overshoot the 2.0 s waits: the bar still never steps back.
TEST(Startup, ProgressNeverGoesBackWithFramesThatOvershootTheWaits) {
    Startup s;
    // Seven such frames make 2.1 s of a 2.0 s wait, a share of 1.05. Without a cap the login would
    // report 6.05 / 12, or 50.42%, and the next report at 50.00% would step back.
    s.dt = 0.3;
    s.Launch();
    ASSERT_TRUE(s.RunToHome());
    // Neighbours are compared, and equal values are allowed, since a text may repeat.
    for (size_t i = 1; i < s.texts.size(); ++i)
        EXPECT_GE(std::stod(s.texts[i]), std::stod(s.texts[i - 1])) << s.texts[i - 1] << " then " << s.texts[i];
}

TEST(Startup, ReturningPlayerStaysHomeAndPlayButtonStartsTheLevel) {
    Startup s;
    // Stored before Launch so that the start-up finds a player with progress. Four levels passed
    // make the home page offer level 5 and keep the player at home.
    engine::Service<engine::PrefStore>::Get().SetInt("User.maxPassedLevel", 4);
    s.Launch();
    ASSERT_TRUE(s.RunToHome());
    EXPECT_EQ(s.levels->calls, 0);
    SceneMainContent* page = s.HomePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ttLevel->text, "LEVEL 5");
    ASSERT_TRUE(page->_startButton);
    EXPECT_TRUE(page->_startButton->ClickSelf());
    EXPECT_EQ(s.levels->entries, 1) << "the play button enters through the energy test";
    EXPECT_EQ(s.levels->calls, 0);
}

TEST(Startup, LateLoginIsMergedAfterTheStepEnded) {
    Startup s;
    // The reply is ready from the start, but the player's record stays at 0 until the login is
    // answered.
    s.http->On(engine::HttpMethod::Get, "*",
               engine::FakeHttp::Reply(200, R"({"code":1,"msg":"","data":{"User":{"maxPassedLevel":7}}})"));
    s.Launch();
    ASSERT_TRUE(s.RunToHome());
    ASSERT_TRUE(s.login->pending) << "the guest login was asked for";
    EXPECT_EQ(s.login->platform, LoginPlatform::Guest);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);

    // Home is already open at this point. The login leads to the download, and the few frames
    // after it let the reply arrive and be merged, which raises the passed level from 0 to 7.
    s.login->Answer(1, "tok", "u1");
    s.Step(4);
    EXPECT_TRUE(DataCenter::DataManager::I().bLogined);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 7);
    EXPECT_EQ(DB::Account->Token(), "tok");
}

TEST(Startup, AReturningPlayersDocumentIsWaitedForAsLongAsTheLoginAndTakenWhenItComes) {
    // Signed in on an earlier run, no level passed: the start-up downloads
    // the document, which answers 200 frames (50 s) on.
    Startup s;
    engine::Service<engine::PrefStore>::Get().SetString("Account.token", "stored-token");
    engine::Service<engine::PrefStore>::Get().SetString("Account.userid", "u1");
    s.http->On(engine::HttpMethod::Get, "http://127.0.0.1:9/data",
               engine::FakeHttp::Reply(200, R"({"code":1,"msg":"","data":{"User":{"maxPassedLevel":7}}})").After(200));
    s.Launch();
    // The cap of 150 lies below the reply's delay of 200 frames, so reaching home here proves that
    // the start-up did not wait for the document.
    ASSERT_TRUE(s.RunToHome(150)) << "home opens before the document comes";
    EXPECT_FALSE(DataCenterLoginMgr::I().bInitEnd);
    EXPECT_TRUE(s.world.Logged("Start-up: no player document within 2.0 s"));
    EXPECT_EQ(DB::User->MaxPassedLevel(), 0);
    // Together with the frames already run, this passes the 200 of the delay, so the document has
    // come and bInitEnd turns true.
    s.Step(200);
    EXPECT_TRUE(DataCenterLoginMgr::I().bInitEnd);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 7);
}

TEST(Startup, ABundleFaultInTheWindowIsAMessageBoxThatFits) {
    Startup s;
    s.Launch();
    ASSERT_TRUE(s.RunToHome());
    // Called directly, with no bundle broken: the test is about how a long message with a path is
    // laid out in the box.
    App::TellBundleFault("ui/icons", "the bundle \"ui/icons\" is missing (no file /x/ui/icons.bytes)", true);
    s.Step();
    engine::GameObject* box = engine::FindObject("MsgBoxDialog");
    ASSERT_TRUE(box);
    const engine::Text* body = box->GetComponent<MsgBoxDialog>()->contens.get();
    ASSERT_TRUE(body);
    EXPECT_NE(body->text.find("\"ui/icons\""), std::string::npos) << body->text;
    // Every line as drawn fits the box.
    EXPECT_LE(body->layout().width, body->rectTransform().rect().width);
    // The small tolerance takes up float rounding in the summed line heights.
    EXPECT_LE(body->layout().height, body->rectTransform().rect().height + 1e-3f);
}

TEST(Startup, ReloadSkipsOncePerProcessStepsAndGrantsTheGiftOnce) {
    Startup s;
    s.Launch();
    ASSERT_TRUE(s.RunToHome());
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 3);
    // Each home hides the banner on its first frame; the rest are the SDKs.
    auto sdkLines = [&s] {
        return std::count_if(s.platform->Lines().begin(), s.platform->Lines().end(),
                             [](const std::string& l) { return l != "AdvertisingProxy.hideBanner()"; });
    };
    const auto sdkCalls = sdkLines();
    // Ends the first run's login before the reload, so its callback is no longer pending when the
    // second start-up begins.
    s.login->Answer(1, "tok", "u1");
    s.Step(4);

    // A reload without a reset: the records stay as they are stored.
    PlayerManager::Instance().ReloadGame();
    s.Step();
    EXPECT_FALSE(SceneMain::ins());
    s.Step(4);  // the 1 s alert opens the loading screen again
    ASSERT_TRUE(s.Loading());
    ASSERT_TRUE(s.RunToHome());
    EXPECT_EQ(sdkLines(), sdkCalls) << "InitSDKs runs once per process";
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 3) << "the novice gift is granted once";
    // One call for each start-up: the store step runs again on a reload, unlike the SDK step.
    EXPECT_EQ(s.store->calls, 2);
}

TEST(Startup, MissingOrDamagedContentStopsWithAMessage) {
    struct Case {
        const char* name;
        Content content;
        const char* reason;
    };
    // Each case spoils one thing and names a piece of the stop message that must point to it.
    const Case cases[] = {
        {"no version file", {.versionFile = false}, "publish/vc"},
        {"no shaders", {.shaders = false}, "\"shaders\""},
        {"no word list", {.words = false}, "WordsBlock"},
        {"no CommonConst", {.common = false}, "CommonConst"},
        {"damaged configuration bundle", {.damagedConst = true}, "the bundle \"config/const\" is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Startup s(c.content);
        s.Launch();
        // 50 s of frames, far more than the waits need, so a home that is still missing was
        // stopped and is not merely late.
        s.Step(200);
        EXPECT_FALSE(SceneMain::ins());
        SceneLoading* loading = s.Loading();
        ASSERT_TRUE(loading);
        ASSERT_TRUE(loading->textProgress);
        EXPECT_NE(ApplicationLoader::StopMessage().find(c.reason), std::string::npos) << ApplicationLoader::StopMessage();
        // The whole reason, in lines the label holds.
        engine::Text& label = *loading->textProgress;
        // Blanks and line breaks are dropped on both sides, so the comparison ignores where the
        // label wraps but still notices a lost or cut word.
        auto squeezed = [](std::string t) {
            std::erase_if(t, [](char ch) { return ch == ' ' || ch == '\n'; });
            return t;
        };
        EXPECT_EQ(squeezed(label.text), squeezed("The game cannot start: " + ApplicationLoader::StopMessage()));
        const engine::Rect rect = label.rectTransform().rect();
        const glm::vec2 size = engine::Text::Measure(label.text, static_cast<float>(label.fontSize), false);
        EXPECT_LE(size.x, rect.width) << label.text;
        EXPECT_LE(size.y, rect.height + 1e-3f) << label.text;
        EXPECT_TRUE(s.world.Logged(std::string("Start-up stopped: ")));
        // A stopped start-up still brings the runner to its end, so it does not stay waiting on a
        // step that cannot finish.
        EXPECT_EQ(Orvel::Loading::LoadingManager::Instance()->Progress(), 1.0f) << "the runner ended";
    }
}

// The attribution's conversion report as the native side delivers it to the
// bridge object the InitSDKs step made.
TEST(Startup, ConversionReportLabelsThePlayerAndAsksForOneReloadOnTheFirstCampaign) {
    Startup s;
    s.Launch();
    ASSERT_TRUE(s.RunToHome());
    using Orvel::UserLabel::UserLabelGetters;
    struct Case {
        const char* name;
        const char* report;
        // The user-property sets it sends, as JSON; empty: none.
        std::vector<std::string> sets;
        bool organic;
        std::string campaign;
        bool reload;
    };
    // The cases share one player and their order matters. The fifth stores the campaign spring,
    // sends the source and asks for a reload; the sixth brings autumn, yet the label stays spring
    // and neither a source nor a reload follows.
    const Case cases[] = {
        {"not JSON", "{media_source", {}, false, "", false},
        {"not an object", R"(["media_source"])", {}, false, "", false},
        {"no source", R"({"af_status":"Organic"})", {R"({"Label_organic_new":"Organic"})"}, true, "", false},
        {"source not text", R"({"media_source":7})", {R"({"Label_organic_new":"Organic"})"}, true, "", false},
        {"first campaign",
         R"({"media_source":"adnet","campaign":"spring","is_first_launch":true})",
         {R"({"Label_organic_new":"adnet","Label_campaign":"spring"})", R"({"Source":"adnet"})"},
         false,
         "spring",
         true},
        {"later campaign", R"({"media_source":"adnet","campaign":"autumn","is_first_launch":false})",
         {R"({"Label_organic_new":"adnet","Label_campaign":"spring"})"}, false, "spring", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag and the recorded calls are cleared for each case; the player's labels are kept
        // on purpose, as the last case relies on them.
        Global::SetNeedReloadConfig(false);
        s.world.analytics().ClearCalls();
        engine::SendMessage("AppsflyerSDK", "OnConversionDataSuccess", c.report);
        s.Step();
        std::vector<std::string> sets;
        // Other calls to this sink are passed over. A userSet without a payload is kept as an
        // empty text, so it shows up as a difference in the comparison.
        for (const auto* r : s.world.analytics().ToSink("ThinkingAnalyticsSDK"))
            if (r->call == "userSet") sets.push_back(r->payload.value_or(""));
        EXPECT_EQ(sets, c.sets);
        // A report that cannot be read sends nothing, and the label checks below apply only to
        // reports that were taken.
        if (c.sets.empty()) continue;
        EXPECT_EQ(UserLabelGetters::Organic(), c.organic);
        EXPECT_EQ(UserLabelGetters::Campaign(), c.campaign);
        EXPECT_EQ(Global::NeedReloadConfig(), c.reload);
    }
    EXPECT_TRUE(s.world.Logged("init : adnet"));
}

}  // namespace
