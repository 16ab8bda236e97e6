// Two players, each on a device of their own, rank their stars on one
// loopback game service and each sees both on the total board; a device
// with a forged signing secret is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/settings/settings.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/social/ranking/rank_manager.h"
#include "src/social/ranking/ranking_pages.h"
#include "tests/support/screens.h"
#include "tests/support/temp_folder.h"
#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

// Lets the rank client talk to a game service running in the test process, which stores its data
// in a temporary folder. Each Device loads its own settings and sets up the shared database again,
// so the devices are used one after another, each in its own block. The service outlives them and
// keeps the uploaded stars, which is how a later device sees an earlier player.
constexpr int64_t kStartMs = 1773115200000;  // 2026-03-10 04:00 UTC, the worlds' clocks

struct Device {
    shelftest::World world{{.utcMs = kStartMs}};
    shelftest::Screens screens{world};

    // The month issue is set before the month stars, because stars added without an issue are not
    // counted. A tenth of the stars goes to the month: 3 for Ann's 30 and 5 for Bob's 50.
    Device(const std::string& base, const std::string& uid, const std::string& name, int stars,
           const std::string& secret = servicetest::kClientSecret) {
        engine::settings::SetDocument({{"gameServiceBaseUrl", base}, {"clientSecret", secret}});
        EXPECT_TRUE(DB::Init());
        DB::Account->Userid(uid);
        DB::Account->Name(name);
        DB::User->SumStar(stars);
        DB::User->SetMonthIssue("2026-03");
        DB::User->AddMonthIssueSumStar(stars / 10);
    }
    // Stops waiting on a place or on a logged refusal, with a limit of 10 so that a silent service
    // cannot hang the test. A place above zero is what counts as success.
    bool Upload() {
        RankManager::Instance().UploadStarRank();
        // Until the place came back or the refusal was logged.
        world.RunUntil([this] { return DB::Tmp->TotalRank() > 0 || world.Logged("UploadStudyTimeRank"); }, 10);
        return DB::Tmp->TotalRank() > 0;
    }
    // The uids of the total board's rows, once the page has loaded.
    std::vector<std::string> TotalBoard(RankingRootControl*& page) {
        page = RankingRootControl::Create(screens.layers()->gameObject());
        std::vector<std::string> uids;
        // The control's page number moves past 1 when the first page has come in.
        if (!page || !world.RunUntil([&] { return page->pRControlStarCtrl->page > 1; }, 10)) return uids;
        world.Step(2);
        for (const Ranking::RankingData& row : page->pRControlStarCtrl->Data) uids.push_back(row.userID);
        return uids;
    }
    std::string Pinned(RankingRootControl* page, const std::string& part) {
        return shelftest::World::TextOf(shelftest::World::FindPart(screens.Part(page, "OwnItem"), part));
    }
};

TEST(RankPlayers, EachSeesBothInOrderWithTheirOwnRowPinned) {
    shelftest::TempFolder dir("rank-service");
    gameservice::Options options = servicetest::ServiceOptions(dir.path());
    // The service's clock stands at the worlds' start time, so both sides agree on the time that
    // is signed into the requests.
    options.clock = [] { return kStartMs / 1000; };
    gameservice::GameService service(options);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    {
        Device ann(service.BaseUrl(), "u-ann", "Ann", 30);
        ASSERT_TRUE(ann.Upload());
        EXPECT_EQ(DB::Tmp->TotalRank(), 1);
    }
    {
        Device bob(service.BaseUrl(), "u-bob", "Bob", 50);
        ASSERT_TRUE(bob.Upload());
        // Bob's 50 stars beat Ann's 30, and his 5 month stars beat her 3.
        EXPECT_EQ(DB::Tmp->TotalRank(), 1);
        EXPECT_EQ(DB::Tmp->MonthRank(), 1);
        RankingRootControl* page = nullptr;
        EXPECT_EQ(bob.TotalBoard(page), (std::vector<std::string>{"u-bob", "u-ann"}));
        EXPECT_EQ(bob.Pinned(page, "RankText"), "1");
        EXPECT_EQ(bob.Pinned(page, "NameText"), "Bob");
        EXPECT_EQ(page->pRControlStarCtrl->Data[1].name, "Ann");
        EXPECT_EQ(page->pRControlStarCtrl->Data[1].score, 30);
        EXPECT_FALSE(bob.world.Logged(servicetest::kClientSecret)) << "the secret is never logged";
    }
    {
        // This device uploads nothing. Ann's row and her place 2 come from what the service kept
        // from her first visit.
        Device ann(service.BaseUrl(), "u-ann", "Ann", 30);
        RankingRootControl* page = nullptr;
        EXPECT_EQ(ann.TotalBoard(page), (std::vector<std::string>{"u-bob", "u-ann"}));
        EXPECT_EQ(DB::Tmp->TotalRank(), 2) << "the page reports the place";
        EXPECT_EQ(ann.Pinned(page, "RankText"), "2");
        EXPECT_EQ(ann.Pinned(page, "ScoreText"), "30");
        EXPECT_TRUE(page->pRControlStarCtrl->Data[1].isOwn);
    }
    {
        // 9999 stars would lead the board, but the signature is made with another secret, so the
        // upload is refused and the place stays 0.
        Device eve(service.BaseUrl(), "u-eve", "Eve", 9999, std::string(36, 'e'));
        EXPECT_FALSE(eve.Upload());
        EXPECT_TRUE(eve.world.Logged("UploadStudyTimeRank 服务器返回error"));
        EXPECT_EQ(DB::Tmp->TotalRank(), 0);
    }
    int refused = 0;
    for (const auto& e : service.RequestLog())
        if (e.target == "/rank/api/v1/app/upRank" && e.status == 401) ++refused;
    // Exactly one refusal also shows that Ann's and Bob's uploads were not turned away with 401.
    EXPECT_EQ(refused, 1) << "the service's log shows the forged upload";
}

}  // namespace
