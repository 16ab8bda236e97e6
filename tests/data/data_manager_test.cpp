// The data manager: the document download and its reply, the remote read of
// every record, the login state and its analytics property.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/data/sync_support.h"

namespace {

using engine::FakeHttp;
using engine::HttpEndState;
using engine::HttpMethod;
using synctest::DM;
using synctest::kUrl;
using synctest::Ok;
using synctest::Prefs;
using synctest::SyncWorld;

constexpr double kQuarter = 0.25;

// Keeps each call as an entry of its own, so a test can check how often and in which order
// properties were sent, not just the last value.
class RecordingAnalytics final : public DataCenter::IDataAnalytics {
public:
    void UserSet(const std::vector<std::pair<std::string, std::string>>& properties) override {
        sets.push_back(properties);
    }
    std::vector<std::vector<std::pair<std::string, std::string>>> sets;
};

// The "data" object HttpGet hands on, as text; "null" when it hands none.
std::string Downloaded(SyncWorld& s) {
    // Stays empty until the callback runs, which tells a callback given null from one that never
    // came. The object is turned into text inside the callback, and the steps let the reply arrive
    // before the result is read.
    std::optional<std::string> got;
    DM().HttpGet([&](const DataCenter::Json* data) { got = data ? data->dump() : "null"; });
    s.w.Step(2, kQuarter);
    return got ? *got : "not called";
}

TEST(DataManager, HttpGetHandsOnTheDataObjectOrNull) {
    struct Case {
        const char* name;
        FakeHttp::Answer answer;
        const char* expected;
    };
    // Data is handed on when the reply is an envelope with code 1 and an object under data. An
    // empty object counts as a download and must not turn into null, whereas the same empty object
    // with code 0 does.
    const Case cases[] = {
        {"success", FakeHttp::Reply(200, R"({"code":1,"msg":"success","data":{"User":{"sumStar":3}}})"),
         R"({"User":{"sumStar":3}})"},
        {"an empty document", FakeHttp::Reply(200, R"({"code":1,"msg":"success","data":{}})"), "{}"},
        {"refused", FakeHttp::Reply(200, R"({"code":0,"msg":"no","data":{}})"), "null"},
        {"no data", FakeHttp::Reply(200, R"({"code":1,"msg":"success"})"), "null"},
        {"data is no object", FakeHttp::Reply(200, R"({"code":1,"data":[1]})"), "null"},
        {"not an envelope", FakeHttp::Reply(200, "<html/>"), "null"},
        {"error status", FakeHttp::Reply(502, "bad gateway"), "null"},
        {"no reply", FakeHttp::Fail(HttpEndState::NetworkError), "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncWorld s;
        s.http->On(HttpMethod::Get, kUrl, c.answer);
        s.Login("tok-G", "uG");
        EXPECT_EQ(Downloaded(s), c.expected);
        // One request even for the failing cases: nothing is sent again within the two steps.
        ASSERT_EQ(s.http->requests().size(), 1u);
        const engine::HttpRequest& get = s.http->requests()[0];
        EXPECT_EQ(get.method, HttpMethod::Get);
        // Compared as a vector, so the order of the headers is checked too.
        EXPECT_EQ(get.headers, (std::vector<engine::HttpHeader>{{"Content-Type", "application/json"},
                                                               {"Authorization", "Bearer tok-G"}}));
        EXPECT_FALSE(get.keepAlive);
        EXPECT_TRUE(get.disableCache);
    }
}

TEST(DataManager, HttpGetLogsTheReplyWithoutSecrets) {
    SyncWorld s;
    s.http->On(HttpMethod::Get, kUrl, FakeHttp::Reply(200, R"({"code":1,"data":{"Account":{"name":"Mia","token":"t0p"}}})"));
    s.Login("secret-bearer", "u1");
    // The result is ignored, as the call is made for its log lines. The name shows that the reply
    // itself was logged, so the missing token means it was masked and not that the whole body was
    // left out.
    Downloaded(s);
    EXPECT_TRUE(s.w.Logged("-----DataManager HttpGet callback:"));
    EXPECT_TRUE(s.w.Logged("Mia"));
    EXPECT_FALSE(s.w.Logged("t0p"));
    EXPECT_FALSE(s.w.Logged("secret-bearer"));
}

TEST(DataManager, APostBodyNamesTheRecordAndTheChangeKey) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok());
    s.Login();
    DataCenter::DataInfo batch;
    // The batch holds the bare field name. Post puts the record name in front, which gives
    // BattlePass.keyCount in the body.
    batch.data["keyCount"] = 3;
    std::optional<bool> result;
    DM().Post("BattlePass", batch, [&](bool ok) { result = ok; });
    // Tests whether the optional is still empty, not whether the result was false.
    EXPECT_FALSE(result);  // never from inside Post
    s.w.Step(1, kQuarter);
    ASSERT_EQ(s.Posts().size(), 1u);
    EXPECT_EQ(s.Posts()[0].body, R"({"BattlePass.keyCount":3})");
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_TRUE(s.w.Logged(R"(-----DataManager Post callback:{"code":1,"msg":"success","data":{}})"));
}

// A document without a record leaves that record's device values and goes
// on with the next one.
TEST(DataManager, LoadRemoteDataSkipsWhatTheDocumentLacks) {
    SyncWorld s;
    // These setters store on the device as well as in memory. Ass->Write further down touches the
    // device alone, which is how the two copies of num come to differ.
    DB::Chest->Num(4);
    DB::BattlePass->KeyCount(2);
    DB::User->MaxPassedLevel(1);
    DB::Chest->Num(9);
    DB::Chest->Ass->Write("num", 4);  // the device holds 4, memory 9: the load reads the device first

    // Covers the kinds of entry in one document: records that are present, a missing one (Chest)
    // and one whose value is no object (GoldBlock), which is logged and does not end the load.
    DataCenter::Json data = DataCenter::Json::parse(R"({
        "User": {"maxPassedLevel": 12},
        "BattlePass": {"keyCount": 7},
        "GoldBlock": 5
    })");
    DM().LoadRemoteData(data);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 12);  // before Chest
    EXPECT_EQ(DB::Chest->Num(), 4);             // missing: the device copy
    EXPECT_EQ(DB::BattlePass->KeyCount(), 7);   // after Chest
    // The downloaded 12 lives in memory alone; the device keeps the 1 from the setter above.
    EXPECT_EQ(Prefs().GetInt("User.maxPassedLevel", 0), 1);  // nothing written
    EXPECT_TRUE(s.w.Logged("the document's GoldBlock is no object"));

    // Without the first record (Team, device-only fields) the rest still read.
    DM().LoadRemoteData(DataCenter::Json::parse(R"({"User": {"maxPassedLevel": 13}})"));
    EXPECT_EQ(DB::User->MaxPassedLevel(), 13);
}

TEST(DataManager, LoginStateAndTheLoginUserProperty) {
    SyncWorld s;
    auto analytics = std::make_shared<RecordingAnalytics>();
    engine::Service<DataCenter::IDataAnalytics>::Install(analytics);
    // Set before the login, because the loginuser property sent by Logined takes its value from
    // this platform.
    DB::Account->LoginPlatform("google");

    DM().Logined("tok-1", "u-1");
    EXPECT_TRUE(DM().bLogined);
    EXPECT_EQ(DM().sToken, "tok-1");
    EXPECT_EQ(DM().sUid, "u-1");
    // The login hands the user id to each registered record, not just to the manager.
    for (auto it = DM().DictCls().begin(); it != DM().DictCls().end(); ++it) EXPECT_EQ(it->second->_sUserId, "u-1");

    // Ends the login without sending a property, unlike Logout, which sends null. That is why the
    // calls below leave three entries: two logins and one logout.
    DM().CLearData();
    EXPECT_FALSE(DM().bLogined);
    EXPECT_TRUE(DM().sToken.empty() && DM().sUid.empty());
    DM().Logined("tok-1", "u-1");
    DM().Logout();
    EXPECT_FALSE(DM().bLogined);
    using Props = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(analytics->sets,
              (std::vector<Props>{{{"loginuser", "google"}}, {{"loginuser", "google"}}, {{"loginuser", "null"}}}));
}

TEST(DataManager, LoadDataReadsTheDeviceWhenLoggedOutOrWhenTheDownloadFails) {
    SyncWorld s;
    s.http->On(HttpMethod::Get, kUrl, FakeHttp::Fail(HttpEndState::ConnectTimeout));
    // Written to the store alone, so the value can reach the record only by a read of the device.
    Prefs().SetInt("User.sumStar", 8);
    int called = 0;
    DM().LoadData([&] { ++called; });
    // While logged out the callback runs inside LoadData, before a step of the world, and no
    // request is made.
    EXPECT_EQ(called, 1);
    EXPECT_EQ(DB::User->SumStar(), 8);
    EXPECT_TRUE(s.http->requests().empty());
    EXPECT_TRUE(s.w.Logged("=======LoadData this.bLogined:False"));

    s.Login();
    // A value other than the 8 already in memory, so the final check proves a second read of the
    // device.
    Prefs().SetInt("User.sumStar", 9);
    DM().LoadData([&] { ++called; });
    // While logged in the callback waits for the download, here until it has failed and the device
    // has been read instead.
    EXPECT_EQ(called, 1);
    s.w.Step(2, kQuarter);
    EXPECT_EQ(called, 2);
    EXPECT_EQ(DB::User->SumStar(), 9);
}

TEST(DataManager, WithoutAUsableAddressOrSenderEveryRequestFails) {
    SyncWorld s;
    DM().SetUrl("ftp://game.test/data");
    // A refused address leaves the url empty. The download then still calls back with null, so a
    // caller waiting for it is not left hanging.
    EXPECT_TRUE(DM().urlHot.empty());
    EXPECT_TRUE(s.w.Logged("is no http or https address"));
    s.Login();
    EXPECT_EQ(Downloaded(s), "null");

    // The default sender sends nothing and fails on the next frame.
    engine::Service<DataCenter::IDocumentSender>::Install(nullptr);
    DM().SetUrl(kUrl);
    EXPECT_EQ(Downloaded(s), "null");
    EXPECT_TRUE(s.w.Logged("no document sender; GET http://game.test/data not sent"));
}

}  // namespace
