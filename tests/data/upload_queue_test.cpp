// The per-record upload queue over a scripted transport and a stepped
// clock: debounce, batches, the post loop and its retry, the stored queue
// per user, and the server copy with the unsent changes laid over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "src/data/delay_call_back.h"
#include "tests/data/sync_support.h"

namespace {

using engine::FakeHttp;
using engine::HttpEndState;
using engine::HttpMethod;
using synctest::DM;
using synctest::kUrl;
using synctest::Ok;
using synctest::Prefs;
using synctest::Store;
using synctest::StoredQueue;
using synctest::SyncWorld;

// One step of this length outlasts the debounce, so a single Step(1, kQuarter) is enough to get a
// change posted. It is also exact in binary, so 40 steps add up to exactly 10.0 s and the retry
// checks don't depend on rounding.
constexpr double kQuarter = 0.25;

// The setters share one batch. In the stored queue its keys are bare field names ("gottenIds.5" is
// one entry of the map field), and the post puts the record's name in front of each: "keyCount"
// becomes "BattlePass.keyCount". Both texts are compared whole, so the order of the setters counts
// too.
TEST(UploadQueue, ThreeSettersInOneWindowGiveOnePostWithTheExactBodyAndHeaders) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok());
    s.Login();
    DB::BattlePass->KeyCount(3);
    DB::BattlePass->SetGottenIds(5, 1);
    DB::BattlePass->UnlockLevel(2);
    // Stored at once, before the debounce: a killed process loses nothing.
    EXPECT_EQ(StoredQueue("uA", "BattlePass"),
              R"([{"code":0,"msg":null,"data":{"keyCount":3,"gottenIds.5":1,"unlockLevel":2}}])");

    // The default step is 1/64 s, so six steps stay just under the debounce and the seventh passes
    // it. Changing the debounce length means changing both counts.
    s.w.Step(6);  // 0.09375 s
    EXPECT_TRUE(s.Posts().empty());
    s.w.Step(1);  // 0.109375 s
    auto posts = s.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].url, kUrl);
    EXPECT_EQ(posts[0].body, R"({"BattlePass.keyCount":3,"BattlePass.gottenIds.5":1,"BattlePass.unlockLevel":2})");
    EXPECT_EQ(posts[0].headers, (std::vector<engine::HttpHeader>{{"Content-Type", "application/json"},
                                                                 {"Authorization", "Bearer tok-A"},
                                                                 {"client-version", "1.0.0"}}));
    EXPECT_FALSE(posts[0].keepAlive);
    EXPECT_TRUE(posts[0].disableCache);
    EXPECT_TRUE(s.w.Logged(R"(======DataManager Post send:{"BattlePass.keyCount":3)"));

    // These frames let the reply arrive and the loop end. An emptied queue is stored as "[]", the
    // loop's open flag drops, and no second post follows.
    s.w.Step(2);
    EXPECT_TRUE(Store("BattlePass")._queue_dispatch.empty());
    EXPECT_EQ(StoredQueue("uA", "BattlePass"), "[]");
    EXPECT_FALSE(Store("BattlePass")._bOpenDequeue);
    EXPECT_EQ(s.Posts().size(), 1u);
}

TEST(UploadQueue, AFailedPostGoesAgainUnchangedAfterTenSecondsWithLaterChangesBehindIt) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok());
    // The single answer is used up before the standing one set above it, so the first post fails
    // and the later ones succeed.
    s.http->Once(HttpMethod::Post, kUrl, FakeHttp::Fail(HttpEndState::NetworkError));
    s.Login();
    DB::BattlePass->KeyCount(3);
    s.w.Step(2, kQuarter);  // posted, failed
    ASSERT_EQ(s.Posts().size(), 1u);
    DataCenter::IAssembleDB& bp = Store("BattlePass");
    // With the batch still queued, the running coroutine is the wait for the retry.
    EXPECT_TRUE(bp._curCoroutine.Running());
    EXPECT_EQ(bp._queue_dispatch.size(), 1u);

    DB::BattlePass->KeyCount(4);
    DB::BattlePass->IsBought(true);
    s.w.Step(1, kQuarter);
    ASSERT_EQ(bp._queue_dispatch.size(), 2u);  // the failed batch is never merged into
    EXPECT_EQ(StoredQueue("uA", "BattlePass"),
              R"([{"code":0,"msg":null,"data":{"keyCount":3}},{"code":0,"msg":null,"data":{"keyCount":4,"isBought":true}}])");

    // The second step of the first pair already counts towards the wait: 1 + 1 + 37 = 39 quarters,
    // or 9.75 s. The next step is the fortieth.
    s.w.Step(37, kQuarter);  // 9.75 s after the failure
    EXPECT_EQ(s.Posts().size(), 1u);
    s.w.Step(1, kQuarter);  // 10.0 s: the same batch again, confirmed, and the next one at once
    auto posts = s.Posts();
    // Three posts: the failed one, its repeat and the second batch. The second batch follows in
    // the same step as the confirmation, with no debounce or wait of its own.
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[1].body, posts[0].body);
    EXPECT_EQ(posts[1].headers, posts[0].headers);
    EXPECT_EQ(posts[2].body, R"({"BattlePass.keyCount":4,"BattlePass.isBought":true})");
    s.w.Step(1, kQuarter);
    EXPECT_EQ(StoredQueue("uA", "BattlePass"), "[]");
}

// Only a reply envelope with code 1 confirms a batch.
TEST(UploadQueue, AReplyThatIsNoSuccessKeepsTheBatch) {
    struct Case {
        const char* name;
        FakeHttp::Answer answer;
    };
    const Case cases[] = {
        {"service refuses", FakeHttp::Reply(200, R"({"code":0,"msg":"refused"})")},
        {"error status with code 1", FakeHttp::Reply(500, R"({"code":1})")},
        {"not an envelope", FakeHttp::Reply(200, "<html>ok</html>")},
        {"no code", FakeHttp::Reply(200, R"({"msg":"ok"})")},
        {"empty body", FakeHttp::Reply(200, "")},
        {"not modified", FakeHttp::Reply(304, "")},
        {"time-out", FakeHttp::Fail(HttpEndState::ProcessingTimeout)},
        {"unauthorised", FakeHttp::Reply(401, R"({"code":401,"msg":"unauthorized"})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps a batch or a pending retry from reaching the next one.
        SyncWorld s;
        s.http->On(HttpMethod::Post, kUrl, c.answer);
        s.Login();
        DB::Chest->Num(2);
        // 0.75 s is long enough to post and get the answer, yet far short of the ten-second retry,
        // so exactly one post is expected while the coroutine still waits.
        s.w.Step(3, kQuarter);
        EXPECT_EQ(s.Posts().size(), 1u);
        EXPECT_EQ(Store("Chest")._queue_dispatch.size(), 1u);
        EXPECT_EQ(StoredQueue("uA", "Chest"), R"([{"code":0,"msg":null,"data":{"num":2}}])");
        EXPECT_TRUE(Store("Chest")._curCoroutine.Running());
    }
}

TEST(UploadQueue, AChangeDuringAPostStartsANewBatchThatLaterChangesJoin) {
    SyncWorld s;
    // The reply is held back so that both later changes are made while the first post is in
    // flight.
    s.http->On(HttpMethod::Post, kUrl, Ok().After(20));
    s.Login();
    DB::User->MaxPassedLevel(1);
    s.w.Step(1, kQuarter);
    ASSERT_EQ(s.Posts().size(), 1u);
    DB::User->MaxPassedLevel(2);
    // The change to 2 gets through its own debounce here and becomes the second batch. The sumStar
    // change therefore joins a batch that is already queued but not yet being sent, which is why
    // the queue holds two batches and not three.
    s.w.Step(1, kQuarter);
    DB::User->SumStar(6);
    s.w.Step(1, kQuarter);
    EXPECT_EQ(Store("User")._queue_dispatch.size(), 2u);
    s.w.Step(20, kQuarter);
    auto posts = s.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, R"({"User.maxPassedLevel":2,"User.sumStar":6})");
}

// A whole field saved between two changes of one of its entries: applying
// the batch in order gives the newest value of the entry.
TEST(UploadQueue, AnEntryChangedAfterItsWholeFieldFollowsIt) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok());
    s.Login();
    DB::BattlePass->SetGottenIds(5, 1);
    DB::BattlePass->GottenIds({});
    // Setting a key again moves it to the end of the batch instead of keeping its old place. Had
    // "gottenIds.5" stayed first, the empty "gottenIds" after it would wipe the entry and the
    // value 2 would be lost.
    DB::BattlePass->SetGottenIds(5, 2);
    DB::BattlePass->KeyCount(1);
    s.w.Step(1, kQuarter);
    auto posts = s.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body,
              R"({"BattlePass.gottenIds":{},"BattlePass.gottenIds.5":2,"BattlePass.keyCount":1})");
}

TEST(UploadQueue, TheStoredQueueShrinksAfterSuccessAndSurvivesARestart) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, FakeHttp::Fail(HttpEndState::ConnectTimeout));
    s.Login();
    DB::User->MaxPassedLevel(4);
    s.w.Step(3, kQuarter);  // the service is down
    DB::User->SumStar(9);   // killed inside the debounce: still stored
    EXPECT_EQ(StoredQueue("uA", "User"),
              R"([{"code":0,"msg":null,"data":{"maxPassedLevel":4}},{"code":0,"msg":null,"data":{"sumStar":9}}])");

    s.Restart();
    s.http->On(HttpMethod::Post, kUrl, Ok());
    // Read before any login: the value comes from the device's own store, apart from the upload
    // queue.
    EXPECT_EQ(DB::User->SumStar(), 9);
    s.Login();
    // Login loads both batches from the user's stored queue, oldest first, and they stay separate:
    // the posts below carry one each.
    EXPECT_EQ(Store("User")._queue_dispatch.size(), 2u);
    EXPECT_TRUE(s.Posts().empty());  // logging in starts nothing
    DM().DequeueEanble();
    s.w.Step(3, kQuarter);
    auto posts = s.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].body, R"({"User.maxPassedLevel":4})");
    EXPECT_EQ(posts[1].body, R"({"User.sumStar":9})");
    EXPECT_EQ(StoredQueue("uA", "User"), "[]");
}

TEST(UploadQueue, EachUserHasAStoredQueueOfItsOwn) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, FakeHttp::Fail(HttpEndState::NetworkError));
    s.Login("tok-A", "uA");
    DB::Chest->Id(7);
    s.w.Step(2, kQuarter);
    const std::string storedA = StoredQueue("uA", "Chest");
    EXPECT_EQ(storedA, R"([{"code":0,"msg":null,"data":{"id":7}}])");
    DB::Chest->Num(3);  // inside the debounce when the next user logs in: stays A's

    // Logging in as another user first moves the open debounce window into A's stored queue, then
    // empties the queue and the cache in memory. Without that order, A's num change would be lost
    // or sent as B's.
    s.Login("tok-B", "uB");
    EXPECT_TRUE(Store("Chest")._queue_dispatch.empty());
    EXPECT_TRUE(Store("Chest")._data_cache.empty());
    EXPECT_EQ(StoredQueue("uA", "Chest"),
              R"([{"code":0,"msg":null,"data":{"id":7}},{"code":0,"msg":null,"data":{"num":3}}])");
    DB::Chest->IdLv(2);
    // 48 quarters are 12 s, past the ten-second wait. The wait started by A's failure outlives the
    // change of user, but the batch and the token are taken when it fires, so both are B's.
    s.w.Step(48, kQuarter);  // A's retry fires: B's batch goes, with B's token
    auto posts = s.Posts();
    ASSERT_GE(posts.size(), 2u);
    EXPECT_EQ(posts.back().body, R"({"Chest.idLv":2})");
    EXPECT_EQ(*engine::FindHeader(posts.back().headers, "Authorization"), "Bearer tok-B");
    EXPECT_EQ(StoredQueue("uB", "Chest"), R"([{"code":0,"msg":null,"data":{"idLv":2}}])");

    // A's batches come back from storage in their old order, with the failed one at the front
    // again.
    s.Login("tok-A", "uA");
    EXPECT_EQ(Store("Chest")._queue_dispatch.size(), 2u);
    EXPECT_EQ(Store("Chest")._queue_dispatch[0]->data.dump(), R"({"id":7})");
}

// A post of user A confirmed after user B logged in takes A's batch out of
// A's stored queue and leaves B's queue alone.
TEST(UploadQueue, AnEarlierUsersConfirmationRemovesOnlyItsOwnBatch) {
    SyncWorld s;
    // B's queue is written straight to the preferences under its key, as if left by an earlier
    // run, so B's login has something to load while A's post is still out.
    Prefs().SetString(DataCenter::IAssembleDB::QueueKey("uB", "BattlePass"),
                      R"([{"code":0,"msg":null,"data":{"keyCount":9}}])");
    s.http->On(HttpMethod::Post, kUrl, FakeHttp::Fail(HttpEndState::NetworkError));
    s.http->Once(HttpMethod::Post, kUrl, Ok().After(8));
    s.Login("tok-A", "uA");
    DB::BattlePass->KeyCount(3);
    s.w.Step(1, kQuarter);
    ASSERT_EQ(s.Posts().size(), 1u);

    s.Login("tok-B", "uB");
    // The confirmation arrives when the queue in memory is already B's. Taking the front batch off
    // that queue would drop keyCount 9 unsent, so the removal has to go by the user who sent the
    // post.
    s.w.Step(10, kQuarter);  // A's post confirmed; B's batch goes next and fails
    EXPECT_EQ(StoredQueue("uA", "BattlePass"), "[]");
    auto posts = s.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].body, R"({"BattlePass.keyCount":9})");
    EXPECT_EQ(*engine::FindHeader(posts[1].headers, "Authorization"), "Bearer tok-B");
    EXPECT_EQ(Store("BattlePass")._queue_dispatch.size(), 1u);
    EXPECT_EQ(StoredQueue("uB", "BattlePass"), R"([{"code":0,"msg":null,"data":{"keyCount":9}}])");
}

TEST(UploadQueue, LoggingOutLetsThePostInFlightCompleteAndStopsTheLoop) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, FakeHttp::Fail(HttpEndState::NetworkError));
    s.http->Once(HttpMethod::Post, kUrl, Ok().After(8));
    s.Login();
    DB::User->SumStar(1);
    s.w.Step(1, kQuarter);
    ASSERT_EQ(s.http->inFlight(), 1);

    DM().Logout();
    EXPECT_EQ(s.http->inFlight(), 1);  // not aborted
    DB::User->SumStar(2);              // logged out: stored, not queued
    s.w.Step(10, kQuarter);
    // The late confirmation still clears sumStar 1 from the stored queue, and the change to 2 is
    // absent because it was made without a user. It exists only as the device value checked below.
    EXPECT_EQ(StoredQueue("uA", "User"), "[]");
    EXPECT_FALSE(Store("User")._bOpenDequeue);
    EXPECT_EQ(Prefs().GetInt("User.sumStar", 0), 2);

    // A retry pending at logout finds the data layer logged out.
    s.Login();
    DB::User->SumStar(3);
    s.w.Step(2, kQuarter);  // fails
    DM().Logout();
    // 12 s pass, more than the retry needs. The count stays at two posts, one from each login, and
    // the failed batch remains stored for the next login.
    s.w.Step(48, kQuarter);
    EXPECT_EQ(s.Posts().size(), 2u);
    EXPECT_FALSE(Store("User")._bOpenDequeue);
    EXPECT_EQ(StoredQueue("uA", "User"), R"([{"code":0,"msg":null,"data":{"sumStar":3}}])");

    // Logged out, DequeueEanble does nothing; the next login's does.
    DM().DequeueEanble();
    s.w.Step(2, kQuarter);
    EXPECT_EQ(s.Posts().size(), 2u);
    // Login reloads the stored sumStar 3 batch, and enabling the loop then makes the third post.
    s.Login();
    DM().DequeueEanble();
    s.w.Step(1, kQuarter);
    EXPECT_EQ(s.Posts().size(), 3u);
}

TEST(UploadQueue, DequeueDisableAbortsThePostAndCancelsTheRetry) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok().After(40));
    s.Login();
    DB::Chest->Num(1);
    s.w.Step(1, kQuarter);
    ASSERT_EQ(s.http->inFlight(), 1);
    // This call ends the request only. The failure is reported in a later step and starts the
    // retry wait, so a second call is needed to cancel that wait.
    DM().DequeueDisable();
    s.w.Step(2, kQuarter);  // the abort ends as a failed post, which arms a retry
    EXPECT_EQ(s.http->inFlight(), 0);
    EXPECT_TRUE(s.w.Logged("Request Aborted!"));
    DataCenter::IAssembleDB& chest = Store("Chest");
    EXPECT_TRUE(chest._curCoroutine.Running());
    DM().DequeueDisable();
    EXPECT_FALSE(chest._curCoroutine.Running());
    s.w.Step(48, kQuarter);
    EXPECT_EQ(s.Posts().size(), 1u);
    // Disabling discards nothing: the batch stays queued.
    EXPECT_EQ(chest._queue_dispatch.size(), 1u);
}

TEST(UploadQueue, AnUnreadableStoredQueueStartsEmptyAndIsKept) {
    SyncWorld s;
    const std::string key = DataCenter::IAssembleDB::QueueKey("uA", "Bag");
    // The text is cut off in the middle of an object, so it can't be parsed. Login leaves it as it
    // is instead of overwriting it with "[]".
    Prefs().SetString(key, "[{\"code\":");
    s.Login();
    EXPECT_TRUE(Store("Bag")._queue_dispatch.empty());
    EXPECT_EQ(Prefs().GetString(key, ""), "[{\"code\":");
    EXPECT_TRUE(s.w.Logged("the stored upload queue DispatchQueueStorage.uA.Bag cannot be read"));
}

// The fields are queued with their current values, here the defaults, whether or not they were
// changed. One post in total shows that a record with Local fields only queues no batch.
TEST(UploadQueue, UploadAllQueuesEveryRemoteFieldInFieldOrder) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok());
    s.Login();
    Store("Chest").UploadDataAllToRemote();
    Store("TreasureChain").UploadDataAllToRemote();  // Local fields only: nothing
    s.w.Step(2, kQuarter);
    auto posts = s.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body,
              R"({"Chest.id":0,"Chest.num":0,"Chest.isReceived":false,"Chest.isCompleted":false,"Chest.idLv":1})");
}

// ---- the server copy ----

std::shared_ptr<DataCenter::DataInfo> Batch(const char* data) {
    // Builds a queue entry by hand. Malformed JSON in a case fails the expectation at this point
    // but still returns the batch.
    auto b = std::make_shared<DataCenter::DataInfo>();
    EXPECT_TRUE(engine::json::Parse(data, b->data));
    return b;
}

TEST(ServerCopy, UnsentBatchesAreLaidOverTheServerObject) {
    struct Case {
        const char* name;
        const char* server;
        std::vector<const char*> batches;
        const char* expected;
    };
    // Batches apply oldest first, and a dotted key walks into nested objects, creating missing
    // ones. In "an entry after its whole field", {"1":1} gains "5":1, is replaced by {"2":2}, then
    // gains "5":7, giving {"2":2,"5":7}. A server text that is no object counts as an empty one.
    const Case cases[] = {
        {"entries into a missing member", R"({"keyCount":1})", {R"({"gottenIds.3":1,"gottenIds.4":2})"},
         R"({"keyCount":1,"gottenIds":{"3":1,"4":2}})"},
        {"an entry beside the server's", R"({"gottenIds":{"1":1}})", {R"({"gottenIds.3":5})"},
         R"({"gottenIds":{"1":1,"3":5}})"},
        {"newer batches win", R"({"keyCount":1})", {R"({"keyCount":2})", R"({"keyCount":3,"isBought":true})"},
         R"({"keyCount":3,"isBought":true})"},
        {"an entry after its whole field", R"({"gottenIds":{"1":1}})",
         {R"({"gottenIds.5":1})", R"({"gottenIds":{"2":2}})", R"({"gottenIds.5":7})"}, R"({"gottenIds":{"2":2,"5":7}})"},
        {"deeper keys", R"({"a":{"b":{"c":1}}})", {R"({"a.b.d":2})"}, R"({"a":{"b":{"c":1,"d":2}}})"},
        {"nothing unsent", R"({"keyCount":1})", {}, R"({"keyCount":1})"},
        {"no object from the server", R"("oops")", {R"({"keyCount":2})"}, R"({"keyCount":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncWorld s;
        DataCenter::IAssembleDB& bp = Store("BattlePass");
        // Pushed straight onto the queue, so neither login nor debounce takes part.
        for (const char* b : c.batches) bp._queue_dispatch.push_back(Batch(b));
        EXPECT_EQ(bp.GetRemoteDataToString(c.server), c.expected);
    }
}

TEST(ServerCopy, ReadRemoteDataTakesRemoteFieldsAndLeavesTheDeviceAlone) {
    SyncWorld s;
    s.http->On(HttpMethod::Post, kUrl, Ok());
    s.Login();
    DB::User->MaxPassedLevel(7);
    DB::User->SumStar(5);
    DB::User->PayingUserEasyLevelStart(4);  // Local
    // The queue has to be empty before the read; otherwise the unsent 7 and 5 would be laid over
    // the server's values.
    s.w.Step(2, kQuarter);                  // uploaded
    DB::User->DifficultyLevel(6);           // still inside the debounce

    Store("User").ReadRemoteData(R"({"maxPassedLevel":10,"MonthIssueSumStar":{"2026-02":4}})");
    EXPECT_EQ(DB::User->MaxPassedLevel(), 10);
    EXPECT_EQ(DB::User->SumStar(), 0);           // the server has none: its default
    // Only queued batches are laid over the server copy. The 6 is still in the debounce cache, so
    // the record shows the default 1 for now.
    EXPECT_EQ(DB::User->DifficultyLevel(), 1);   // the debounce window is not laid over
    EXPECT_EQ(DB::User->PayingUserEasyLevelStart(), 4);
    EXPECT_EQ(DB::User->GetMonthIssueSumStar("2026-02"), 4);
    EXPECT_EQ(Prefs().GetInt("User.maxPassedLevel", 0), 7);  // not written to the device
    EXPECT_TRUE(s.w.Logged(R"(============ReadRemoteData {"maxPassedLevel":10)"));

    // The upload takes its value from the debounce cache and not from the record, so 6 is sent
    // although the record now reads 1.
    s.w.Step(1, kQuarter);  // the change is still uploaded
    EXPECT_EQ(s.Posts().back().body, R"({"User.difficultyLevel":6})");
}

TEST(ServerCopy, SetDataCopiesOnlyRemoteFieldsOfTheRecordsOwnClass) {
    SyncWorld s;
    DB::User->PayingUserEasyLevelStart(4);
    DataCenter::IAssembleDB& store = Store("User");
    // The copy knows its class: As gives a pointer for the matching type and null for another.
    DataCenter::RecordCopy copy = store.Create();
    ASSERT_TRUE(copy.As<DataCenter::User>());
    EXPECT_EQ(copy.As<DataCenter::Bag>(), nullptr);
    // FromJson fills the copy's Local field with 9 as well, so the 4 that remains shows that
    // SetData is what skips Local fields.
    copy.As<DataCenter::User>()->FromJson(DataCenter::Json::parse(R"({"maxPassedLevel":3,"payingUserEasyLevelStart":9})"));
    store.SetData(copy);
    EXPECT_EQ(DB::User->MaxPassedLevel(), 3);
    EXPECT_EQ(DB::User->PayingUserEasyLevelStart(), 4);

    // A copy of another class is refused with a log line and the record stays unchanged.
    store.SetData(Store("Bag").Create());
    EXPECT_TRUE(s.w.Logged("AssembleDB.SetData: User takes a User object only"));
    EXPECT_EQ(DB::User->MaxPassedLevel(), 3);
}

// ---- delayed calls ----

TEST(DelayCallBack, CallsOnceAfterItsGameTimeAndCanBeStopped) {
    shelftest::World w;
    int calls = 0;
    DataCenter::DelayCallBack::Handle h = DataCenter::DelayCallBack::Start(1.0f, [&] { ++calls; });
    EXPECT_TRUE(h.Running());
    EXPECT_TRUE(w.Find("DelayCallBack"));
    // Three steps make 0.75 s, short of the 1 s delay; the fourth reaches it exactly. The eight
    // steps after that show that the call doesn't repeat.
    w.Step(3, kQuarter);
    EXPECT_EQ(calls, 0);
    w.Step(1, kQuarter);
    EXPECT_EQ(calls, 1);
    w.Step(8, kQuarter);
    EXPECT_EQ(calls, 1);

    DataCenter::DelayCallBack::Handle stopped = DataCenter::DelayCallBack::Start(0.5f, [&] { ++calls; });
    // Stop also clears the caller's handle, which is what makes a second Stop harmless. The 1 s
    // stepped afterwards is twice the delay, so a call still pending would have shown up.
    DataCenter::DelayCallBack::Stop(stopped);
    EXPECT_FALSE(stopped.Running());
    DataCenter::DelayCallBack::Stop(stopped);  // cleared: nothing
    w.Step(4, kQuarter);
    EXPECT_EQ(calls, 1);
}

}  // namespace
