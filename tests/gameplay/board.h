// A small level on the test bench: stages described by their shelves and
// the order in which their stash gives products out, a running Game over
// them, and a trace of every typed event the model raises.
//
//   Board b;
//   b.Start({{.shelves = {{.size = 4}}, .stash = "AAABBB"}});
//   b.Fill();
//   b.Tap(0, 1);
//   EXPECT_EQ(b.Trace(), "col A2@0 ^B1 s0 pushed s0");
//
// Products are letters: one letter per product, numbered by occurrence
// (A1, A2, A3); the id is the letter's place in the alphabet. W and X are
// two slots wide, Z three, every other letter one.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/net/fake_http.h"
#include "src/core/event_system.h"
#include "src/core/logger.h"
#include "src/gameplay/game.h"
#include "tests/support/world.h"

namespace gptest {

using namespace Orvel::Tessarine::GamePlay;

struct LogCapture : Orvel::Logger::ILogAppender {
    void Append(Orvel::Logger::LogLevel, const std::string& message, const std::string&) override { lines.push_back(message); }
    bool Has(const std::string& part) const;
    std::vector<std::string> lines;
};

struct StageSetup {
    std::vector<ShelfPlaceHolder::Fields> shelves{};
    std::string stash{};  // give-out order; spaces are ignored
    IntMap initStates{};
    FloatMap showConditions{};
    FloatMap moveStates{};
    int groups = -1;       // the row's TotalProductCount; -1: stash size / 3
    std::string golden{};  // letters whose products are golden
};

// Analytics that write into the trace.
struct TraceAnalytics : ILevelAnalytics {
    std::vector<std::string>* trace = nullptr;
    void Level_Victory(bool isAll) override { trace->push_back(isAll ? "victory(all)" : "victory(middle)"); }
};

class Board {
public:
    Board();
    ~Board();

    static int IdOf(char letter) { return letter - 'A' + 1; }
    static int WidthOf(char letter);
    std::shared_ptr<const ProductData> Row(char letter);

    // Builds the game (boards not filled yet) and starts tracing.
    void Start(const std::vector<StageSetup>& stages, float timer = 0);
    void Fill() { game->Level()->FillAllShelves(); }
    ShelfBase* S(int index) const { return game->Level()->Shelves().at(static_cast<size_t>(index)); }
    Product* P(const std::string& label) const;
    std::string Name(const Product* p) const;
    void Tap(int shelf, int slot) { S(shelf)->HitIndex(slot); }
    // The hint as the prop runs it: products without a shelf go onto the
    // no-push shelf first; each is collected with the hint flag.
    std::vector<Product*> Hint();
    // Takes a product off its shelf without any event, to shape a fixture.
    void Take(const std::string& label);

    // The events since the last call, space-separated.
    std::string Trace();
    // "front|back|reserved" of a shelf; "." is an empty slot, "-" no reservation.
    std::string Rows(int shelf) const;
    std::string Tray() const;
    std::string StashText() const;
    // Steps frames of 1/64 s until seconds of real time have passed.
    void Wait(double seconds);

    shelftest::World world;
    engine::FakeHttp& http;
    std::shared_ptr<LogCapture> log = std::make_shared<LogCapture>();
    std::shared_ptr<TraceAnalytics> analytics = std::make_shared<TraceAnalytics>();
    std::shared_ptr<Game> game;
    std::vector<std::shared_ptr<StashBase>> stashes;
    std::vector<std::string> trace;
    std::vector<engine::GameObject*> models;  // one shelf model per stage
    // A letter's model reference ("bundle/asset"), for rows made after it is set.
    std::map<char, std::string> modelRefs;
    // Letters whose rows turn the model 90 degrees in the tray.
    std::string reversed;

private:
    void Subscribe();
    std::string At(const Product* p) const;

    std::map<char, std::shared_ptr<ProductData>> _rows;
    std::map<const Product*, std::string> _names;
    std::map<std::string, Product*> _byName;
    Orvel::EventSystem::EventSubscriber _subs;
};

// A seeded source of the random choices of generated fixtures and bots.
class SeededRng {
public:
    explicit SeededRng(uint32_t seed) : _rng(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_rng) < p; }

private:
    std::mt19937 _rng;
};

struct SelfPlayOutcome {
    int stages = 1;  // entered
    bool ended = false;
    bool won = false;
};

// A player driven by calls over a running Game: mostly the game's own bot
// choice, now and then a careless product or the hint, with up to two
// revives. After every move, per product id, what is on the shelves,
// reserved, on the no-push shelf, in the stash and in the tray stays a
// multiple of three and every product is in one place; no stage is left
// without a legal tap before it is won or lost; what was cleared comes in
// threes.
//
//   SelfPlayBot bot(game, world, rng);
//   bot.extraCheck = [](const char* when, int placed) { ... };
//   SelfPlayOutcome o = bot.Play();
class SelfPlayBot {
public:
    SelfPlayBot(std::shared_ptr<Game> game, shelftest::World& world, SeededRng& rng);
    ~SelfPlayBot();

    // Run before every move.
    std::function<void()> beforeMove;
    // Run after every check with the number of products found in place.
    std::function<void(const char* when, int placed)> extraCheck;

    SelfPlayOutcome Play();
    std::string Describe() const;

private:
    bool AnyFront() const;
    void Move();
    void Check(const char* when);

    std::shared_ptr<Game> _game;
    shelftest::World& _world;
    SeededRng& _rng;
    Orvel::EventSystem::EventSubscriber _subs;
    std::map<int, int> _cleared;
    int _end = 0;  // 1 won, -1 lost
    bool _timedOut = false;
    bool _passed = false;
    int _revives = 0;
};

}  // namespace gptest
