// The team tab. Targets: a board of 100 messages laid out (each cell's
// height measured from its message, the list reset and scrolled to the
// last entry) under 2 ms; a frame of the team tab idling on that board
// (its two polls waiting) under 50 µs.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/template.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "src/config/cf_const.h"
#include "src/data/data_manager.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/social/team/team_board.h"
#include "src/social/team/team_layer.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

// The settings and the fake routes in Open both use this base, so the layer's requests meet the
// prepared replies.
constexpr const char* kBase = "http://team.bench";

// 100 chat messages of one to four lines, a third of them the player's own.
std::string Board() {
    const char* words[] = {"Who needs lives? ", "Level 41 is hard. ", "Thanks for the help! ", "Nice one. "};
    std::string map;
    for (int i = 0; i < 100; ++i) {
        std::string text;
        // Message i joins i % 7 + 1 phrases, starting at phrase i % 4 and wrapping round. Message
        // 6 has seven, beginning with "Thanks for the help! ". The varied lengths make the
        // measured heights differ.
        for (int w = 0; w <= i % 7; ++w) text += words[(i + w) % 4];
        // Starting at 1000 keeps the ids m1000 to m1099 equally long, so text order is also number
        // order.
        const std::string guid = "m" + std::to_string(1000 + i);
        // Messages 0, 3, 6 up to 99 belong to "me", the user id Open gives the account; that makes
        // 34 of them. The others are shared among u0 to u4.
        map += std::string(i ? "," : "") + "\"" + guid + R"(":{"GUID":")" + guid + R"(","Type":"Chat","UserId":")" +
               (i % 3 ? "u" + std::to_string(i % 5) : std::string("me")) + R"(","UserName":"Player )" +
               std::to_string(i % 5) + R"(","Created":"2026-03-10T03:00:00Z","Content":")" + text + "\"}";
    }
    return R"({"code":1,"data":[{"Boards":{)" + map + "}}]}";
}

// The team tab of a member, on its board of 100 messages.
struct TeamTab {
    // The screens are built on the world, so the world has to be declared first; it is then also
    // destroyed last.
    shelftest::World world;
    shelftest::Screens screens{world};
    TeamBoard* board = nullptr;

    // Prepares settings, data, replies and player state before the layer is created, then lets it
    // load. False means that a step failed or that the list does not hold exactly 100 entries, and
    // the benchmarks then skip with an error.
    bool Open() {
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        if (!DB::Init()) return false;
        auto& http = engine::FakeHttp::Install();
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/team/GetMyTeam",
                engine::FakeHttp::Reply(200, R"({"code":1,"data":{"id":"t1","name":"Bench","badge":"team-icon-3","members":30}})"));
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/ranking/get*",
                engine::FakeHttp::Reply(200, R"({"code":1,"data":[{"userId":"me","projection":{"Team":{"TeamId":"t1"}}}]})"));
        http.On(engine::HttpMethod::Get, std::string(kBase) + "/team/GetBoards", engine::FakeHttp::Reply(200, Board()));
        // The player's passed level, 40 below, lies above this unlock level of 20.
        cf_const::teamUnlockLv = 20;
        cf_const::teamMaxMembers = 30;
        DB::Account->Userid("me");
        DB::Account->Name("Bencher");
        DB::User->MaxPassedLevel(40);
        // The flag is set directly, as no login runs here.
        DataCenter::DataManager::I().bLogined = true;
        engine::GameObject* go = engine::Instantiate(DedazAvodu::TeamLayer::TemplatePath, screens.layers()->gameObject());
        if (!go) return false;
        auto* layer = go->GetComponent<DedazAvodu::TeamLayer>();
        // Gives the layer some steps to take in the replies; the count checked below shows whether
        // they were enough.
        world.Step(10);
        // The cast gives null if the page is not a TeamBoard, which the return line turns into
        // false.
        board = dynamic_cast<TeamBoard*>(layer->Page(DedazAvodu::TeamLayer::functionType::Board));
        return board && board->pScroll->count() == 100;
    }
};

void BM_BoardOf100MessagesLaidOut(benchmark::State& state) {
    TeamTab tab;
    if (!tab.Open()) {
        state.SkipWithError("no board of 100 messages");
        return;
    }
    for (auto _ : state) {
        tab.board->pScroll->RefreshItems();
        benchmark::DoNotOptimize(tab.board->pScroll->contentSize());
    }
    // Read once after the loop, this tells how many entries are on show out of the 100.
    state.counters["shown"] = tab.board->pScroll->shownCount();
}
BENCHMARK(BM_BoardOf100MessagesLaidOut)->Unit(benchmark::kMicrosecond);

void BM_IdleTeamTabFrame(benchmark::State& state) {
    TeamTab tab;
    if (!tab.Open()) {
        state.SkipWithError("no board of 100 messages");
        return;
    }
    // 1/64 s has an exact binary value, so the summed frame times carry no rounding error from the
    // step.
    for (auto _ : state) engine::Frame(1.0 / 64);
}
BENCHMARK(BM_IdleTeamTabFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
