// The ranking page and the name-entry dialog drawn in the window, for a
// person to look at: the total board with the player's own row pinned under
// it, and the dialog of a second rename the player cannot pay. Pictures go
// to the build folder's "screenshots".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/kernel.h"
#include "engine/net/fake_http.h"
#include "engine/settings/settings.h"
#include "engine/window/window.h"
#include "src/core/prop_id.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/data/records_account.h"
#include "src/data/records_progress.h"
#include "src/social/ranking/rank_name_dialog.h"
#include "src/social/ranking/ranking_pages.h"
#include "tests/game_window/window_pixels.h"
#include "tests/support/config_fixture.h"
#include "tests/support/screens.h"
#include "tests/support/world.h"

namespace {

using gwtest::At;
using gwtest::HaveDisplay;
using gwtest::kNoDisplay;
using gwtest::Rgb;

constexpr const char* kBase = "http://rank.test";

std::string Board() {
    const char* names[] = {"Skyler", "Maple", "Juniper", "Otto", "Rosa", "Quinn", "Basil", "Wren", "Indigo", "Cleo"};
    std::string list;
    for (int i = 0; i < 10; ++i) {
        const bool bought = i == 1 || i == 4;
        list += std::string(i ? "," : "") + R"({"uid":"p)" + std::to_string(i) + R"(","name":")" + names[i] +
                R"(","weight":)" + std::to_string(980 - i * 75) + R"(,"addition":"{\"isBoughtBattlePass\":)" +
                (bought ? "true" : "false") + R"(}"})";
    }
    return R"({"code":1,"msg":"","data":{"total":10,"selfTotalRank":0,"list":[)" + list + "]}}";
}

// The ranking page on its own (as the home's tab shows it), then what more
// puts over it, past the openings.
engine::window::Pixels RankingPage(const char* file, const std::function<void(shelftest::Screens&)>& more) {
    shelftest::World world;
    auto window = gwtest::OpenWindow();
    engine::window::Pixels pixels;
    if (!window) return pixels;
    {
        shelftest::Screens screens(world, 540, 960);
        gwtest::LoadPictures();
        EXPECT_TRUE(shelftest::LoadConfigTexts(world, {{"config/const/CommonConst", "ResetNameCostGold,0|100|200,\n"}}));
        engine::settings::SetDocument({{"gameServiceBaseUrl", kBase}, {"clientSecret", "00"}});
        EXPECT_TRUE(DB::Init());
        auto& http = engine::FakeHttp::Install();
        http.On(engine::HttpMethod::Post, std::string(kBase) + "/rank/*", engine::FakeHttp::Reply(200, Board()));
        DB::Account->Userid("me");
        DB::Account->Name("You");
        DB::User->SumStar(42);
        EXPECT_TRUE(RankingRootControl::Create(screens.layers()->gameObject()));
        for (int i = 0; i < 8; ++i) engine::Frame(1.0 / 64);
        more(screens);
        gwtest::Frames(*window, 80);
        pixels = gwtest::Save(*window, file);
    }
    engine::ResetEngine();
    window.reset();
    return pixels;
}

TEST(RankingWindow, TheTotalBoardWithTheOwnRowPinned) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = RankingPage("ranking_total.png", [](shelftest::Screens&) {});
    // Cream rows over the blue page, the own row at the bottom in its own colour.
    // Points from the bottom edge: the first row between its name and star, the pinned row.
    Rgb row = At(p, 270, 768);
    EXPECT_GT(row.r, 200);
    EXPECT_GT(row.g, 190);
    Rgb own = At(p, 270, 40);
    EXPECT_GT(std::abs(own.r - row.r) + std::abs(own.g - row.g) + std::abs(own.b - row.b), 60);
}

TEST(RankingWindow, TheNameEntryOfASecondRenameTheGoldCannotPay) {
    if (!HaveDisplay()) GTEST_SKIP() << kNoDisplay;
    engine::window::Pixels p = RankingPage("rename_dialog.png", [](shelftest::Screens&) {
        DB::Tmp->RenameCount(1);
        DB::Bag->Modify(PropID::Money, 60, "Test", "");
        ASSERT_TRUE(RankNameDialog::Show(nullptr, nullptr));
    });
    Rgb ok = At(p, 340, 410);  // the OK button right of its price, from the bottom edge
    EXPECT_LT(std::abs(ok.r - ok.g) + std::abs(ok.g - ok.b), 20) << "grey: the gold cannot pay";
    Rgb middle = At(p, 60, 480);  // the panel's face
    EXPECT_GT(middle.r + middle.g + middle.b, 500);
    Rgb corner = At(p, 8, 8);
    EXPECT_LT(corner.r + corner.g + corner.b, middle.r + middle.g + middle.b - 200);
}

}  // namespace
