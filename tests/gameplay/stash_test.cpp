// The common stash: what it gives out, golden products, star products and
// the hint's draw.
#include <gtest/gtest.h>

#include "tests/gameplay/board.h"

namespace gptest {
namespace {

// An activity that is open, allows a number of golden products during the
// first fill, and can close.
struct Gold : IGoldProductManager {
    // Read on each question, so a test can close the activity in the middle of a stage.
    bool open = true;
    // How many more golden products the first fill may have. Refills are not limited by it.
    int initAllowance = 0;
    std::vector<bool> asked;  // isInit of each question
    bool IsGoldBlockOpen() const override { return open; }
    // The question is noted before the answer is worked out, so refusals show up in asked too.
    // During the first fill a yes uses up one of the allowance; later questions depend on open
    // alone.
    bool CanPopGoldProduct(bool isInit) override {
        asked.push_back(isInit);
        if (!open) return false;
        if (isInit && initAllowance <= 0) return false;
        if (isInit) --initAllowance;
        return true;
    }
};

// Joins the names with single spaces, as in "A1 B1", and gives an empty string for an empty list.
std::string Names(Board& b, const std::vector<Product*>& ps) {
    std::string o;
    for (const Product* p : ps) o += (o.empty() ? "" : " ") + b.Name(p);
    return o;
}

TEST(CommonStash, GivesTheFirstProductThatFitsAndMovesHintPartners) {
    Board b;
    b.Start({{.shelves = {{.size = 3}}, .stash = "W A E B"}});
    StashBase* stash = b.game->Level()->Stash();
    // W comes first but is wider than one slot, so it is passed over and keeps its place at the
    // head.
    EXPECT_EQ(stash->PopProduct(b.S(0), 1, false), b.P("A1"));
    EXPECT_EQ(b.StashText(), "W1 E1 B1");
    // A width of 0 fits nothing, and the stash stays as it is.
    EXPECT_EQ(stash->PopProduct(b.S(0), 0, false), nullptr);

    std::vector<Product*> got;
    // Two are asked for and one is there: the call returns false but has still taken E1 out and
    // handed it over. The caller owns that partial result and must not assume that false means
    // nothing happened.
    EXPECT_FALSE(stash->PopProductsWithId(Board::IdOf('E'), 2, got));
    EXPECT_EQ(Names(b, got), "E1");
    EXPECT_EQ(b.StashText(), "W1 B1");

    // Put back so that the next call can find it: with as many as were asked for, the answer is
    // true.
    stash->AddProduct(b.P("A1"));
    EXPECT_EQ(stash->Count(), 3);
    got.clear();
    EXPECT_TRUE(stash->PopProductsWithId(Board::IdOf('A'), 1, got));
    EXPECT_EQ(Names(b, got), "A1");
}

// Builds the stash directly instead of through a stage, so the order before and after the shuffle
// can be compared.
TEST(CommonStash, ConstructionShufflesAndStarProductsComeFirstAfterUpdate) {
    struct Revive : IReviveController {
        std::shared_ptr<const ::ProductData> star;
        std::shared_ptr<const ::ProductData> ProductData() const override { return star; }
    };
    Board b;
    auto revive = std::make_shared<Revive>();
    engine::Service<Orvel::Tessarine::GamePlay::IReviveController>::Install(revive);
    // Created before the stash, which holds plain pointers to the products, and so destroyed after
    // it.
    ProductArena arena;
    std::vector<Product*> made;
    for (char c : std::string("AAABBBSSSCCC")) made.push_back(arena.Create(b.Row(c), ProductExtra::None));
    CommonStash stash(made);
    EXPECT_NE(stash.AllProducts(), made);  // shuffled (seeded: a fixed order)
    // The shuffle may only reorder: together with the check above this shows that no product was
    // lost or doubled.
    EXPECT_TRUE(std::is_permutation(made.begin(), made.end(), stash.AllProducts().begin()));

    const std::vector<Product*> before = stash.AllProducts();
    stash.UpdateProducts();  // no star row: nothing moves
    EXPECT_EQ(stash.AllProducts(), before);

    // The star row can change at run time; UpdateProducts reads it anew at each call.
    revive->star = b.Row('S');
    stash.UpdateProducts();
    // True for the first three places and false from the fourth on: all three S have moved to the
    // front and none is left behind.
    for (size_t i = 0; i < stash.AllProducts().size(); ++i)
        EXPECT_EQ(stash.AllProducts()[i]->ID() == Board::IdOf('S'), i < 3) << i;
}

TEST(CommonStash, GoldenProducts) {
    struct Case {
        const char* name;
        bool open;
        int initAllowance;
        bool initial;
        int maxSize;
        const char* given;
        bool givenGolden;
        std::vector<bool> asked;
    };
    // Take the second row: the allowance is 0 and this is the first fill, so G1 is asked for with
    // true, refused, and the search goes on to A1. In the third the same allowance does not
    // matter, as a refill asks with false. The fourth drops W on its width before any question,
    // and the fifth gives G1 without its golden mark, also unasked.
    const Case cases[] = {
        {"AllowedWhileOpen", true, 1, true, 2, "G1", true, {true}},
        {"RefusedDuringTheFirstFillIsSkipped", true, 0, true, 2, "A1", false, {true}},
        {"RefillsAskWithInitialFalse", true, 0, false, 2, "G1", true, {false}},
        {"TooWideIsNotAsked", true, 1, false, 1, "A1", false, {}},
        {"ClosedActivityHandsItOutPlain", false, 0, true, 2, "G1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b;
        auto gold = std::make_shared<Gold>();
        gold->open = c.open;
        gold->initAllowance = c.initAllowance;
        engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Install(gold);
        // With a limit of 1 the golden product has to be one that does not fit, hence W. Otherwise
        // G leads and A waits as the fallback.
        b.Start({{.shelves = {{.size = 3}}, .stash = c.maxSize == 1 ? "W A" : "G A", .golden = "GW"}});
        Product* p = b.game->Level()->Stash()->PopProduct(b.S(0), c.maxSize, c.initial);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(b.Name(p), c.given);
        EXPECT_EQ(p->ProductExtra() == ProductExtra::Gold, c.givenGolden);
        EXPECT_EQ(gold->asked, c.asked);
    }
}

// Golden products held back in the first fill must not stay in the stash for good, or the stage
// could never be cleared.
TEST(CommonStash, GoldenProductsStillClearTheStageAfterTheActivityCloses) {
    Board b;
    auto gold = std::make_shared<Gold>();  // open, but no golden product during the first fill
    engine::Service<Orvel::Tessarine::GamePlay::IGoldProductManager>::Install(gold);
    b.Start({{.shelves = {{.size = 3}}, .stash = "G G G A A A", .golden = "G"}});
    b.Fill();
    // All three G were refused and skipped, so the A behind them fill the front row and the back
    // row stays empty.
    EXPECT_EQ(b.Rows(0), "A1 A2 A3|. . .|-");
    // Closed while the G are still in the stash: the refill after the first merge now has to hand
    // them out as plain products.
    gold->open = false;
    for (int slot = 0; slot < 3; ++slot) b.Tap(0, slot);
    EXPECT_EQ(b.Rows(0), "G1 G2 G3|. . .|-");
    for (int slot = 0; slot < 3; ++slot) b.Tap(0, slot);
    const std::string t = b.Trace();
    // The last seven characters of the trace are the length of "end win".
    EXPECT_EQ(t.substr(t.size() - 7), "end win");
    EXPECT_EQ(b.P("G2")->ProductExtra(), ProductExtra::None);
}

}  // namespace
}  // namespace gptest
