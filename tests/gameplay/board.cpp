/*
 * Turns letter-coded stage setups into a running game and plays it, either step by step through
 * Board or by SelfPlayBot in a loop. Start creates the products, labels them, hands them to the
 * game and then subscribes, so each event of play becomes a short text token in a shared trace
 * that Trace() joins and empties. The same labels feed the text views of shelves, tray and stash.
 * SelfPlayBot needs only a Game, a world and a seeded source. Its event handlers just set flags
 * and counters, which Play reads after every move before it checks where the products are.
 */
#include "tests/gameplay/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "engine/core/game_object.h"
#include "src/core/util_list.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/level_events.h"

namespace gptest {

using Orvel::EventSystem::EventSubscriber;

// Matches a substring of a single captured message; text split over two messages is not found.
bool LogCapture::Has(const std::string& part) const {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// The world is declared before http, so it already exists when the fake HTTP layer is installed.
// Every GET fails by default, and a test has to add a route for what it wants answered. The fixed
// seed 7 makes each board begin with the same random sequence, whatever ran before it.
Board::Board() : http(engine::FakeHttp::Install()) {
    http.On(engine::HttpMethod::Get, "*", engine::FakeHttp::Fail(engine::HttpEndState::NetworkError));
    Orvel::Logger::LogManager::RegisterAppender(log);
    ListExt::SetRandomSource(std::make_unique<engine::XorShiftSource>(7));
    analytics->trace = &trace;
    engine::Service<Orvel::Tessarine::GamePlay::ILevelAnalytics>::Install(analytics);
}

// Handlers go first, because they use the trace, the labels and the game. An event raised while
// the game is torn down then finds no listener, and the game is released while the other members
// are still alive.
Board::~Board() {
    _subs.Dispose();
    game.reset();
}

int Board::WidthOf(char letter) {
    switch (letter) {
        case 'W':
        case 'X':
            return 2;
        case 'Z':
            return 3;
        default:
            return 1;
    }
}

// Products of one letter share one row, built on first request and cached. modelRefs and reversed
// are read only at that moment, so changing them later has no effect on a letter that already has
// its row.
std::shared_ptr<const ProductData> Board::Row(char letter) {
    auto it = _rows.find(letter);
    if (it != _rows.end()) return it->second;
    auto row = std::make_shared<ProductData>();
    row->Id = IdOf(letter);
    row->Size = WidthOf(letter);
    if (auto m = modelRefs.find(letter); m != modelRefs.end()) row->Model = AssetRef::Parse(m->second);
    row->ReverseCollectedRotation = reversed.find(letter) != std::string::npos ? 1 : 0;
    _rows[letter] = row;
    return row;
}

// Builds all stages before the game exists, then creates the game from them. Labels restart at 1
// in each call, so a second call on the same board would point existing labels in _byName at new
// products.
void Board::Start(const std::vector<StageSetup>& stages, float timer) {
    auto arena = std::make_unique<ProductArena>();
    auto infos = std::make_shared<std::vector<StageInfo>>();
    // Counts occurrences across all stages, not per stage, which keeps labels unique: with "AAA"
    // in two stages, the second stage holds A4, A5 and A6.
    std::map<char, int> seen;
    for (size_t k = 0; k < stages.size(); ++k) {
        const StageSetup& setup = stages[k];
        std::vector<Product*> products;
        for (char c : setup.stash) {
            if (c == ' ') continue;
            // Gold is decided per letter and stage: every product of a listed letter in this stage
            // is gold, while another stage may use the same letter plain.
            const bool gold = setup.golden.find(c) != std::string::npos;
            Product* p = arena->Create(Row(c), gold ? ProductExtra::Gold : ProductExtra::None);
            std::string name = std::string(1, c) + std::to_string(++seen[c]);
            _names[p] = name;
            _byName[name] = p;
            products.push_back(p);
        }
        auto row = std::make_shared<LevelData>();
        row->Id = 100 + static_cast<int>(k);
        // Any value from 0 up is taken as given. A negative one derives the count by whole
        // division, so "AAABBB" gives 6 / 3 = 2 and seven products also give 2.
        row->TotalProductCount = setup.groups >= 0 ? setup.groups : static_cast<int>(products.size()) / 3;
        row->ShelvesInitStates = setup.initStates;
        row->ShelvesShowCondition = setup.showConditions;
        row->ShelvesMoveStates = setup.moveStates;

        auto stash = std::make_shared<CommonStash>(products);
        stash->AllProducts() = products;  // the order the case gives, not the shuffle
        stashes.push_back(stash);

        StageInfo info;
        info.LevelData = row;
        info.Stash = stash;
        engine::GameObject* model = engine::GameObject::Create("Stage" + std::to_string(k));
        models.push_back(model);
        for (size_t i = 0; i < setup.shelves.size(); ++i) {
            engine::GameObject* go = engine::GameObject::Create("Shelf" + std::to_string(i), model);
            info.Shelves.emplace_back(go->AddComponent<ShelfPlaceHolder>(setup.shelves[i]));
        }
        // The sort is stable so that shelves with an equal Order() stay in the order the setup
        // lists them.
        std::stable_sort(info.Shelves.begin(), info.Shelves.end(),
                         [](const engine::Ref<ShelfPlaceHolder>& a, const engine::Ref<ShelfPlaceHolder>& b) {
                             return a->Order() < b->Order();
                         });
        infos->push_back(std::move(info));
    }
    // Ownership of the arena moves into the game here. The label maps keep raw pointers to the
    // products that arena created.
    game = Game::Create(infos, std::move(arena));
    game->SetTimer(timer);
    // Subscribing last keeps events raised while the game is created or its timer set out of the
    // trace.
    Subscribe();
}

// Gives null for an unknown label, so a mistyped one shows up as a null product.
Product* Board::P(const std::string& label) const {
    auto it = _byName.find(label);
    return it == _byName.end() ? nullptr : it->second;
}

// An unknown or null product reads "?", which lets the handlers log any event without a check.
std::string Board::Name(const Product* p) const {
    auto it = _names.find(p);
    return it == _names.end() ? "?" : it->second;
}

// Position as shelf, slot and row: "s0@2f" is shelf 0, slot 2, front row, and "b" marks the back
// row. A product without a shelf starts with "s?".
std::string Board::At(const Product* p) const {
    std::string s = "s" + (p->Shelf() ? std::to_string(p->Shelf()->Index()) : std::string("?"));
    return s + "@" + std::to_string(p->Index()) + (p->Front() ? "f" : "b");
}

namespace {
// Stream output drops trailing zeros, so 10 reads "10" and 2.5 reads "2.5", where std::to_string
// would print six decimals into every expected trace.
std::string Num(float v) {
    std::ostringstream o;
    o << v;
    return o.str();
}
}  // namespace

// Each handler adds one token when its event arrives, so the order of tokens is the order in which
// the handlers ran. Tests compare this text literally, and changing a prefix or a space breaks
// their expectations.
void Board::Subscribe() {
    // Handlers capture this helper by value, since they run long after this function has returned.
    auto shelfNo = [](const ShelfBase* s) { return "s" + std::to_string(s->Index()); };
    _subs.Subscribe<ShelfBase::ProductAddedToShelfEvent>([this](ShelfBase::ProductAddedToShelfEvent* e) {
        trace.push_back("+" + Name(e->Product()) + " " + At(e->Product()));
    });
    _subs.Subscribe<ShelfBase::ProductPushedFrontEvent>([this, shelfNo](ShelfBase::ProductPushedFrontEvent* e) {
        trace.push_back("^" + Name(e->Product()) + " " + shelfNo(e->Shelf()));
    });
    _subs.Subscribe<ShelfBase::ShelfPushedProductsFrontEvent>([this, shelfNo](ShelfBase::ShelfPushedProductsFrontEvent* e) {
        trace.push_back("pushed " + shelfNo(e->Shelf()));
    });
    // The position is read from the product while the event is handled, so it shows where the
    // product stands at that moment.
    _subs.Subscribe<ShelfBase::ProductReturnToShelfEvent>([this](ShelfBase::ProductReturnToShelfEvent* e) {
        trace.push_back("ret " + Name(e->Product()) + ">" + At(e->Product()));
    });
    _subs.Subscribe<ShelfBase::ProductReturnToStashEvent>([this, shelfNo](ShelfBase::ProductReturnToStashEvent* e) {
        trace.push_back("stash " + Name(e->Product()) + "<" + shelfNo(e->Shelf()));
    });
    _subs.Subscribe<ShelfBase::ProductPulledBackEvent>([this](ShelfBase::ProductPulledBackEvent* e) {
        trace.push_back("pull " + Name(e->Product()));
    });
    _subs.Subscribe<ShelfBase::ShelfChangeStateEvent>([this, shelfNo](ShelfBase::ShelfChangeStateEvent* e) {
        trace.push_back(std::string(e->IsShown() ? "show " : "hide ") + shelfNo(e->Shelf()));
    });
    _subs.Subscribe<Collector::ProductCollectedEvent>([this](Collector::ProductCollectedEvent* e) {
        trace.push_back("col " + Name(e->Product()) + "@" + std::to_string(e->IndexInCollector()) + (e->UseHint() ? "h" : ""));
    });
    _subs.Subscribe<Collector::ProductsDestroyedEvent>([this](Collector::ProductsDestroyedEvent* e) {
        trace.push_back("clr " + Name(e->Product_1()) + "," + Name(e->Product_2()) + "," + Name(e->Product_3()));
    });
    _subs.Subscribe<Collector::ProductReturnedToShelf>([this](Collector::ProductReturnedToShelf* e) {
        trace.push_back("back " + Name(e->ReturnedProduct()));
    });
    _subs.Subscribe<Game::GameEndResultEvent>(
        [this](Game::GameEndResultEvent* e) { trace.push_back(e->Won() ? "end win" : "end lose"); });
    _subs.Subscribe<Game::LevelStagePass>([this](Game::LevelStagePass* e) {
        trace.push_back("pass " + std::to_string(e->BeforeStageIndex()) + "-" + std::to_string(e->CurrentStageIndex()));
    });
    _subs.Subscribe<Game::GameQuitEvent>([this](Game::GameQuitEvent*) { trace.push_back("quit"); });
    // The event's own data is ignored: count and timer come from the game, giving for example
    // "combo 2/7.5".
    _subs.Subscribe<Game::GameComboCountChangeEvent>([this](Game::GameComboCountChangeEvent*) {
        trace.push_back("combo " + std::to_string(game->ComboCount()) + "/" + Num(game->ComboTimer()));
    });
    _subs.Subscribe<Game::FreePropNumberChange>([this](Game::FreePropNumberChange*) { trace.push_back("free"); });
    // Raised around the level by others, never by the model itself.
    _subs.Subscribe<Game::GoldProductCollectedEvent>([this](Game::GoldProductCollectedEvent*) { trace.push_back("gold"); });
    _subs.Subscribe<Game::ChangeUserName>([this](Game::ChangeUserName*) { trace.push_back("rename"); });
    _subs.Subscribe<GameLoadedEvent>([this](GameLoadedEvent*) { trace.push_back("loaded"); });
    _subs.Subscribe<LevelDoorOpenEndEvent>([this](LevelDoorOpenEndEvent*) { trace.push_back("door"); });
    _subs.Subscribe<LevelReviveEvent>([this](LevelReviveEvent*) { trace.push_back("revived"); });
    _subs.Subscribe<GameLoseEvent>([this](GameLoseEvent*) { trace.push_back("lose"); });
}

// The hinted products are first gathered in a separate vector, so collecting them can change
// shelves and stash without disturbing the loop. They are returned so that a test can name them.
std::vector<Product*> Board::Hint() {
    std::vector<Product*> out;
    game->GetHintCollectProducts(out);
    for (Product* p : out) {
        if (!p->Shelf()) game->Level()->NoPushShelf()->AddProduct(p);
        game->CollectProduct(p, true);
    }
    return out;
}

// The label must exist and its product must be on a shelf, as neither pointer is checked.
void Board::Take(const std::string& label) {
    Product* p = P(label);
    p->Shelf()->RemoveProduct(p);
}

// Reading empties the trace, so each call covers only what happened since the one before.
std::string Board::Trace() {
    std::string out;
    for (const std::string& t : trace) out += (out.empty() ? "" : " ") + t;
    trace.clear();
    return out;
}

// Draws both rows as cells filled with ".", then writes each product's label over the cells it
// covers. On a common shelf of size 4, W1 in front at slot 1 gives ". W1 W1 ." as the first part.
std::string Board::Rows(int index) const {
    const ShelfBase* s = S(index);
    std::vector<Product*> all;
    s->AllProducts(all);
    // Only a common shelf has a cell per slot; other types are drawn as one cell, and their
    // products count as one cell wide whatever their size.
    const int cells = s->Type() == ShelfType::Common ? s->Size() : 1;
    std::vector<std::string> front(static_cast<size_t>(cells), "."), back(static_cast<size_t>(cells), ".");
    for (const Product* p : all) {
        const int span = s->Type() == ShelfType::Common ? p->Size() : 1;
        // The second bound stops a product that reaches past the last cell from writing outside
        // the vector.
        for (int k = p->Index(); k < p->Index() + span && k < cells; ++k)
            (p->Front() ? front : back)[static_cast<size_t>(k)] = Name(p);
    }
    // A no-push shelf has no slots to draw, so its product list replaces the front cells and the
    // back part stays empty, as in "A1 B1||-".
    if (s->Type() == ShelfType::NoPush) {
        front.clear();
        for (const Product* p : static_cast<const NoPushShelf*>(s)->Products()) front.push_back(Name(p));
        back.clear();
    }
    auto join = [](const std::vector<std::string>& v) {
        std::string o;
        for (const std::string& x : v) o += (o.empty() ? "" : " ") + x;
        return o;
    };
    return join(front) + "|" + join(back) + "|" + (s->NextPush() ? Name(s->NextPush()) : "-");
}

std::string Board::Tray() const {
    std::string o;
    for (const Product* p : game->Collector()->Products()) o += (o.empty() ? "" : " ") + Name(p);
    return o;
}

// Reads the stash through the current level, in the order the stash holds its products.
std::string Board::StashText() const {
    std::string o;
    for (const Product* p : game->Level()->Stash()->AllProducts()) o += (o.empty() ? "" : " ") + Name(p);
    return o;
}

// Rounds up to whole frames and adds one, so the requested time is always exceeded: 0.5 s gives 32
// + 1 = 33 frames, 0.1 s gives 7 + 1 = 8, and 0 still steps one.
void Board::Wait(double seconds) { world.Step(static_cast<int>(std::ceil(seconds * 64.0)) + 1, 1.0 / 64.0); }

// ---- SelfPlayBot ----

SelfPlayBot::SelfPlayBot(std::shared_ptr<Game> game, shelftest::World& world, SeededRng& rng)
    : _game(std::move(game)), _world(world), _rng(rng) {
    // The handler only notes the result, because it runs in the middle of a move or an update;
    // Play acts on it once that call has returned.
    _subs.Subscribe<Game::GameEndResultEvent>([this](Game::GameEndResultEvent* e) {
        _end = e->Won() ? 1 : -1;
        // A full tray is a collect's loss; otherwise the timer ran out.
        _timedOut = !_game->Collector()->Full();
    });
    _subs.Subscribe<Game::LevelStagePass>([this](Game::LevelStagePass*) { _passed = true; });
    // Counts cleared products per id over the whole run, across stages and revives, for the check
    // at the end of Play.
    _subs.Subscribe<Collector::ProductsDestroyedEvent>([this](Collector::ProductsDestroyedEvent* e) {
        for (Product* p : e->GetDestroyedProducts()) ++_cleared[p->ID()];
    });
}

SelfPlayBot::~SelfPlayBot() { _subs.Dispose(); }

// Returns with ended set only after a win or a final loss. A fatal check, a stalled board or
// reaching the limit of 5000 moves returns with ended still false.
SelfPlayOutcome SelfPlayBot::Play() {
    SelfPlayOutcome out;
    _game->Level()->FillAllShelves();
    Check("fill");
    for (int move = 0; move < 5000; ++move) {
        if (beforeMove) beforeMove();
        Move();
        // The new stage's shelves have to be filled here, before the check and the search for a
        // front product look at them.
        if (_passed) {
            _passed = false;
            ++out.stages;
            _game->Level()->FillAllShelves();
        }
        _world.Step(8, 1.0 / 64);  // reveals fill while the player keeps going
        // Each move advances the game by a quarter second. Once a result is noted the update is
        // skipped, so a finished game is not run further before the result is handled.
        if (_end == 0) _game->Update(0.25f);
        Check("move");
        // A failed ASSERT leaves only Move or Check, not this loop, so the loop has to ask for it.
        // This also catches a failure of the check made after the first fill, one move later.
        if (::testing::Test::HasFatalFailure()) return out;
        // A timeout ends the run at once. A full tray is revived twice, and the third such loss is
        // final.
        if (_end == 1 || (_end == -1 && (_timedOut || _revives >= 2))) {
            out.ended = true;
            out.won = _end == 1;
            for (const auto& [id, n] : _cleared) EXPECT_EQ(n % 3, 0) << "id " << id << " cleared " << n;
            return out;
        }
        // Clearing _end lets the update run again and allows a later loss to be told from this
        // one.
        if (_end == -1) {  // a revive gives three back and play goes on
            ++_revives;
            _end = 0;
            _game->ReturnCollectedProduct(3);
            Check("revive");
        }
        // Waits at most 40 frames, 0.625 s, and stops at the first front product. A board still
        // bare after that is reported as a stall.
        if (!AnyFront()) {
            // Only a pending reveal may leave the board bare for a moment.
            for (int i = 0; i < 40 && !AnyFront(); ++i) _world.Step(1, 1.0 / 64);
            Check("wait");
            EXPECT_TRUE(AnyFront()) << "stalled at stage " << _game->CurrentStage() << Describe();
            if (!AnyFront()) return out;
        }
    }
    return out;
}

// Dumps the whole board for failure messages, using ids since the bot knows no letter labels.
// "1f0w2" is id 1, front row, slot 0, two slots wide.
std::string SelfPlayBot::Describe() const {
    std::string o;
    for (const ShelfBase* s : _game->Level()->Shelves()) {
        std::vector<Product*> all;
        s->AllProducts(all);
        o += "\n shelf " + std::to_string(s->Index()) + " type " + std::to_string(static_cast<int>(s->Type())) +
             " size " + std::to_string(s->Size()) + (s->IsShow() ? " shown" : " hidden") + " cond " +
             std::to_string(s->ShowCondition()) + ":";
        for (const Product* p : all)
            o += " " + std::to_string(p->ID()) + (p->Front() ? "f" : "b") + std::to_string(p->Index()) + "w" +
                 std::to_string(p->Size());
        if (s->NextPush()) o += " reserved " + std::to_string(s->NextPush()->ID());
    }
    o += "\n stash:";
    for (const Product* p : _game->Level()->Stash()->AllProducts())
        o += " " + std::to_string(p->ID()) + (p->ProductExtra() == ProductExtra::Gold ? "g" : "");
    o += "\n tray:";
    for (const Product* p : _game->Collector()->Products()) o += " " + std::to_string(p->ID());
    o += "\n ratio " + std::to_string(_game->GetGameRemainingProgress());
    return o;
}

// One vector is passed to every shelf, relying on FrontProducts to append to it; Move gathers its
// candidates the same way.
bool SelfPlayBot::AnyFront() const {
    std::vector<Product*> front;
    for (const ShelfBase* s : _game->Level()->Shelves()) s->FrontProducts(front);
    return !front.empty();
}

// Makes one move: about 5% hints, 76% the game's bot (0.95 × 0.8) and 19% a random front product
// (0.95 × 0.2). The draws come from the seeded source, so their order decides how a seed plays
// out.
void SelfPlayBot::Move() {
    std::vector<Product*> front;
    for (const ShelfBase* s : _game->Level()->Shelves()) s->FrontProducts(front);
    if (front.empty()) return;
    if (_rng.Chance(0.05)) {
        std::vector<Product*> hinted;
        _game->GetHintCollectProducts(hinted);
        for (Product* p : hinted) {
            if (!p->Shelf()) _game->Level()->NoPushShelf()->AddProduct(p);
            _game->CollectProduct(p, true);
        }
        // A hint is a whole move by itself, with no tap after it.
        return;
    }
    Product* pick = front[static_cast<size_t>(_rng.Int(0, static_cast<int>(front.size()) - 1))];
    if (!_rng.Chance(0.2)) pick = AutoplayBot::ChooseProduct(*_game);  // mostly the bot, sometimes careless
    ASSERT_NE(pick, nullptr) << "the bot found nothing to take" << Describe();
    ShelfBase* s = pick->Shelf();
    // Any slot a wide product covers takes it.
    s->HitIndex(s->Type() == ShelfType::Single ? s->Size() / 2 : pick->Index() + _rng.Int(0, pick->Size() - 1));
}

// Gathers the products from shelves, reservations, the no-push shelf, the stash and the tray into
// one list, then checks that list. The label passed in says at which point of the run a failure
// arose.
void SelfPlayBot::Check(const char* when) {
    Game& g = *_game;
    std::vector<Product*> placed;
    for (const ShelfBase* s : g.Level()->Shelves()) {
        s->AllProducts(placed);
        // A reserved product is added on its own; if AllProducts listed it too, the uniqueness
        // check below would fail.
        if (s->NextPush()) placed.push_back(s->NextPush());
    }
    const NoPushShelf* np = g.Level()->NoPushShelf();
    placed.insert(placed.end(), np->Products().begin(), np->Products().end());
    const std::vector<Product*>& stash = g.Level()->Stash()->AllProducts();
    placed.insert(placed.end(), stash.begin(), stash.end());
    placed.insert(placed.end(), g.Collector()->Products().begin(), g.Collector()->Products().end());
    std::map<int, int> perId;
    std::set<const Product*> unique;
    for (const Product* p : placed) {
        ++perId[p->ID()];
        // insert reports false for a pointer already in the set, which means the product was found
        // in two places.
        ASSERT_TRUE(unique.insert(p).second) << when << ": " << p->ID() << " is in two places";
        ASSERT_FALSE(p->Destroyed()) << when;
    }
    // The tray counts as well, so a half-collected group passes: two in the tray and four on the
    // board make 6. EXPECT rather than ASSERT lets every uneven id be reported.
    for (const auto& [id, n] : perId) EXPECT_EQ(n % 3, 0) << when << ": id " << id << " has " << n;
    // Reached only if no assertion above returned early, so the callback gets a count of distinct
    // products.
    if (extraCheck) extraCheck(when, static_cast<int>(placed.size()));
}

}  // namespace gptest
