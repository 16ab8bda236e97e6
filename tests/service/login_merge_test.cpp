// What a login does with the two copies of the player data: an empty
// document gets the device's data, a player without progress takes the
// server copy, a guest with progress merges field by field, a social login
// with progress lets the player choose in the comparison dialog.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/net/fake_http.h"
#include "engine/prefs/pref_store.h"
#include "engine/settings/settings.h"
#include "src/app/services.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/account_panels.h"
#include "src/social/login_finish_listen.h"
#include "src/ui/common_boxes.h"
#include "src/ui/mbutton.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using DataCenter::Json;

// Runs the login's data step without a download: SignedIn leaves the state of a finished sign-in,
// then the test emits LoginFinishReadData with a document of its own. Which path is taken depends
// on the document, the local progress and the platform.
class LoginMerge : public ::testing::Test {
protected:
    shelftest::World world;
    std::unique_ptr<shelftest::Screens> screens;
    int synced = 0;
    std::vector<GuestLoginState> states;

    void SetUp() override {
        engine::settings::SetDocument({{"gameServiceBaseUrl", "http://svc"}});
        App::InstallServices();
        // Comes after InstallServices, so that nothing installed there can take the place of the
        // fake.
        engine::FakeHttp::Install();
        screens = std::make_unique<shelftest::Screens>(world);
        DB::Init();
        DataCenter::DataManager::I().SetUrl("http://svc/data");
        DataCenter::DataManager::I().LoadLocalData();
        // The listener must exist before a test emits LoginFinishReadData, or nobody would handle
        // the document.
        LoginFinishListen::Create();
        world.Step();
        DispatcherMgr::On("AccountDataSynced", [this] { ++synced; });
        DispatcherMgr::On("Guest_Login", [this](GuestLoginState s) { states.push_back(s); });
    }
    // The state the login manager leaves before it announces the document.
    // Each sign-in as a user of its own, so no earlier unsent change of
    // the test is laid over the document.
    void SignedIn(const std::string& platform) {
        // Counted up before use, so the first sign-in of each test is u-1; the fixture is new for
        // each test and the count starts over.
        const std::string id = "u-" + std::to_string(++users);
        Authentication::Data auth;
        auth.token = "t-new";
        Authentication::User user;
        user.UserId = id;
        auth.user = user;
        // The new token goes to the login manager and the data manager, not to DB::Account. The
        // account record gets it only when the document is applied, so the tests can tell whether
        // that has happened.
        DataCenterLoginMgr::I().pAuth = auth;
        DB::Account->LoginPlatform(platform);
        DataCenter::DataManager::I().Logined("t-new", id);
    }
    int users = 0;
    static Json Doc(const char* text) { return Json::parse(text); }
    // Waiting for upload: in the cache or in an unsent batch.
    static bool Queued(const char* record, const char* field) {
        // at throws on an unknown record name, so a misspelt name fails the test and does not pass
        // as "not queued".
        auto& store = *DataCenter::DataManager::I().DictCls().at(record);
        if (store._data_cache.contains(field)) return true;
        for (const auto& batch : store._queue_dispatch)
            if (batch->data.contains(field)) return true;
        return false;
    }
    // Null when the layer has no controller; a dynamic_cast of null is null too, so callers can
    // cast the result without checking first.
    Orvel::UI::Layer::LayerContent* Top(int layer) const {
        auto* c = screens->layers()->GetLayerController(layer);
        return c ? c->CurrentContent() : nullptr;
    }
};

TEST_F(LoginMerge, AnEmptyDocumentReceivesTheDeviceDataWithoutATip) {
    DB::User->MaxPassedLevel(4);
    SignedIn("guest");
    DispatcherMgr::Emit("LoginFinishReadData", Json::object());
    EXPECT_TRUE(Queued("User", "maxPassedLevel"));
    // The test never changes the bag, so finding it queued shows that the upload covers more than
    // the fields just set.
    EXPECT_TRUE(Queued("Bag", "prop"));
    EXPECT_EQ(DB::Account->Token(), "t-new");
    EXPECT_EQ(DB::Account->Userid(), "u-1");
    EXPECT_EQ(states, std::vector<GuestLoginState>{GuestLoginState::Success});
    EXPECT_EQ(dynamic_cast<TipView*>(Top(5)), nullptr);
}

TEST_F(LoginMerge, APlayerWithoutProgressTakesTheServerCopy) {
    // Money and battle pass keys do not count as progress. No level is passed here, so the server
    // copy replaces them without a question.
    DB::Bag->SetProp("Money", 100);
    DB::BattlePass->KeyCount(3);
    SignedIn("google");
    DispatcherMgr::Emit("LoginFinishReadData",
                        Doc(R"({"User":{"maxPassedLevel":7,"sumStar":15},"Bag":{"prop":{"Money":900,"Hint":2}}})"));
    EXPECT_EQ(DB::User->MaxPassedLevel(), 7);
    EXPECT_EQ(DB::User->SumStar(), 15);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 900);
    EXPECT_EQ(DB::BattlePass->KeyCount(), 0) << "a record the document lacks takes its defaults";
    // Read straight from the preference store, to show that the server's level was also saved on
    // the device and not just set in memory.
    EXPECT_EQ(engine::Service<engine::PrefStore>::Get().GetInt("User.maxPassedLevel", 0), 7);
    // One applied login announces AccountDataSynced twice; the two guest logins of the merge test
    // below add up to 4 in the same way.
    EXPECT_EQ(synced, 2);
    EXPECT_EQ(DB::Account->Token(), "t-new");
    auto* tip = dynamic_cast<TipView*>(Top(5));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->_text->key, "Language839");
}

TEST_F(LoginMerge, AGuestWithProgressMergesFieldByField) {
    struct Case {
        int64_t localEnergyEnd;
        // The server's end time is used only where the device has none: 0 becomes 4000000000, but
        // 3000000000 stays although the server's is later.
        int64_t energyEndAfter;
    } cases[] = {{0, 4000000000}, {3000000000, 3000000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localEnergyEnd);
        // Both rounds share one set of records and the first merge changes them, so the local side
        // is written anew each time.
        DB::User->MaxPassedLevel(5);
        DB::User->AdFree(false);
        DB::Account->Name("Local");
        DB::Bag->SetProp("Hint", 5);
        DB::Bag->SetProp("Back", 2);
        DB::Bag->EnergyUnlimitedUTCTime(c.localEnergyEnd);
        DB::BattlePass->OpenTime(111);
        DB::BattlePass->IsBought(false);
        SignedIn("guest");
        DispatcherMgr::Emit("LoginFinishReadData", Doc(R"({
            "User": {"maxPassedLevel": 3, "adFree": true, "sumStar": 40},
            "Account": {"name": ""},
            "Bag": {"prop": {"Hint": 3, "Back": 3, "Magnet": 4}, "energyUnlimitedUTCTime": 4000000000},
            "BattlePass": {"keyCount": 9, "isBought": true, "openTime": 555, "gottenIds": {"2": 1}}})"));
        // Items merge one by one and the larger count wins: Hint 5 against 3 stays 5, Back 2
        // against 3 becomes 3, and Magnet, which the test sets only in the document, comes in with
        // 4.
        EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 5);
        EXPECT_EQ(DB::Bag->GetProp(PropID::Back), 3);
        EXPECT_EQ(DB::Bag->Prop().at("Magnet"), 4);
        EXPECT_EQ(DB::Bag->EnergyUnlimitedUTCTime(), c.energyEndAfter);
        // A paid flag that is true on the server wins over a local false, here and for the battle
        // pass.
        EXPECT_TRUE(DB::User->AdFree());
        EXPECT_EQ(DB::User->MaxPassedLevel(), 5);
        EXPECT_EQ(DB::User->SumStar(), 40);
        // An empty name in the document does not wipe the local one.
        EXPECT_EQ(DB::Account->Name(), "Local");
        EXPECT_EQ(DB::BattlePass->KeyCount(), 9);
        EXPECT_TRUE(DB::BattlePass->IsBought());
        EXPECT_EQ(DB::BattlePass->GottenIds().at(2), 1);
        // The pass's local open time is kept, although other fields of the same record come from
        // the server.
        EXPECT_EQ(DB::BattlePass->OpenTime(), 111);
    }
    EXPECT_EQ(synced, 4);
}

// The document lacks the battle pass and holds the user as no record: the
// paid pass and the local progress stay.
TEST_F(LoginMerge, AGuestMergeKeepsWhatTheDocumentLacksOrCannotRead) {
    DB::User->MaxPassedLevel(5);
    DB::User->AdFree(true);
    DB::BattlePass->IsBought(true);
    DB::BattlePass->KeyCount(6);
    SignedIn("guest");
    // User is a string where a record is expected, and BattlePass is absent; both leave the local
    // values alone. The Bag entry after the bad one is still merged, so one unreadable record does
    // not stop the rest. When the server copy is taken whole, an absent record goes to its
    // defaults instead.
    DispatcherMgr::Emit("LoginFinishReadData", Doc(R"({"User": "garbage", "Bag": {"prop": {"Hint": 9}}})"));
    EXPECT_TRUE(DB::BattlePass->IsBought());
    EXPECT_EQ(DB::BattlePass->KeyCount(), 6);
    EXPECT_TRUE(DB::User->AdFree());
    EXPECT_EQ(DB::User->MaxPassedLevel(), 5);
    EXPECT_EQ(DB::Bag->GetProp(PropID::Hint), 9);
}

// The treasure chain's record is kept on the device only: an entry for it
// in the document, whole or in part, changes none of the local claims.
TEST_F(LoginMerge, AGuestMergeKeepsTheDeviceOnlyTreasureChain) {
    // The zeros would show up if the entry overwrote the record, and the 9 would if the larger
    // value won, since the local one is 2. The empty object would show a reset to defaults.
    for (const char* entry : {R"({"lastTimeOpenIssues": 0, "hasReceivedIndex": 0, "isAutoEjectedDialog": false})",
                              R"({"lastTimeOpenIssues": 9})", "{}"}) {
        SCOPED_TRACE(entry);
        DB::User->MaxPassedLevel(5);
        DB::TreasureChain->LastTimeOpenIssues(2);
        DB::TreasureChain->HasReceivedIndex(3);
        DB::TreasureChain->IsAutoEjectedDialog(true);
        SignedIn("guest");
        DispatcherMgr::Emit("LoginFinishReadData",
                            Json::parse(std::string(R"({"User": {"maxPassedLevel": 3}, "TreasureChain": )") + entry + "}"));
        EXPECT_EQ(DB::TreasureChain->LastTimeOpenIssues(), 2);
        EXPECT_EQ(DB::TreasureChain->HasReceivedIndex(), 3);
        EXPECT_TRUE(DB::TreasureChain->IsAutoEjectedDialog());
    }
}

TEST_F(LoginMerge, ASocialLoginWithProgressLetsThePlayerChoose) {
    const char* doc = R"({"User":{"maxPassedLevel":9,"sumStar":27},"Bag":{"prop":{"Money":700}},
                          "Account":{"name":"Online Ann"}})";
    // The three outcomes run one after another on the same records, so each round sets the level,
    // the money and the old token again.
    enum class Choice { Local, Online, Closed };
    for (Choice choice : {Choice::Local, Choice::Online, Choice::Closed}) {
        SCOPED_TRACE(static_cast<int>(choice));
        DB::User->MaxPassedLevel(2);
        DB::Bag->SetProp("Money", 50);
        DB::Account->Token("t-old");
        SignedIn("google");
        // The local values written above are unsent changes themselves. Emptying every cache keeps
        // them from being taken for something the player's choice has queued.
        for (auto it = DataCenter::DataManager::I().DictCls().begin(); it != DataCenter::DataManager::I().DictCls().end();
             ++it)
            it->second->_data_cache = Json::object();
        DispatcherMgr::Emit("LoginFinishReadData", Doc(doc));
        world.Step(2);
        auto* dialog = dynamic_cast<InitUserInfoComparisonSet*>(Top(3));
        ASSERT_NE(dialog, nullptr);
        // Success is announced when the dialog opens, before the player has chosen anything.
        EXPECT_EQ(states.back(), GuestLoginState::Success);
        EXPECT_EQ(DB::Account->Token(), "t-old") << "nothing applied while the dialog is open";
        EXPECT_EQ(screens->Text(dialog, "Online"), "Saved online");
        // The confirm button stays disabled until a side is picked, and a click on it is then
        // refused.
        EXPECT_FALSE(dialog->btnSure->interactable());
        EXPECT_FALSE(dialog->btnSure->ClickSelf());
        if (choice == Choice::Closed) {
            ASSERT_TRUE(dialog->btnClose->ClickSelf());
        } else {
            // Index 0 is the online copy and 1 the device's. The other side is clicked first, so
            // the test also shows that the last click counts.
            dialog->ClickBtnSel(choice == Choice::Online ? 1 : 0);
            dialog->ClickBtnSel(choice == Choice::Online ? 0 : 1);
            EXPECT_TRUE(dialog->btnSure->interactable());
            ASSERT_TRUE(dialog->btnSure->ClickSelf());
        }
        // The outcome is checked only after these frames, once the dialog has had time to finish.
        world.Step(60);
        switch (choice) {
            case Choice::Local:
                EXPECT_EQ(DB::User->MaxPassedLevel(), 2);
                // The device's level 2 wins over the server's 9, so it has to be uploaded.
                EXPECT_TRUE(Queued("User", "maxPassedLevel"));
                EXPECT_EQ(DB::Account->Token(), "t-new");
                break;
            case Choice::Online:
                EXPECT_EQ(DB::User->MaxPassedLevel(), 9);
                EXPECT_EQ(DB::Bag->GetProp(PropID::Money), 700);
                EXPECT_EQ(DB::Account->Name(), "Online Ann");
                EXPECT_EQ(DB::Account->Token(), "t-new");
                break;
            case Choice::Closed:
                EXPECT_EQ(DB::User->MaxPassedLevel(), 2);
                // Closing without a choice undoes the sign-in: the local level stays, the account
                // token ends up empty, not back at t-old, and nothing waits for upload.
                EXPECT_FALSE(DataCenter::DataManager::I().bLogined);
                EXPECT_TRUE(DB::Account->Token().empty());
                EXPECT_FALSE(Queued("User", "maxPassedLevel"));
                break;
        }
    }
}

}  // namespace
