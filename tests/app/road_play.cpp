#include "tests/app/road_play.h"

#include "src/economy/gift_pop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/kernel.h"
#include "engine/core/random.h"
#include "engine/core/service.h"
#include "engine/settings/settings.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_frame.h"
#include "src/app/service_address.h"
#include "src/app/save_guard.h"
#include "src/app/services.h"
#include "src/data/db.h"
#include "engine/core/game_object.h"
#include "src/gameplay/autoplay_bot.h"
#include "src/gameplay/game.h"
#include "src/gameplay/game_manager.h"
#include "src/gameplay/level.h"
#include "src/gameplay/level_events.h"
#include "src/gameplay/shelf.h"
#include "src/home/scene_main.h"
#include "src/home/scene_main_content.h"
#include "src/ui/layer_manager.h"

namespace roadplay {

namespace gp = Orvel::Tessarine::GamePlay;

void Setup(const std::string& dataDir, const std::string& packageDir, const std::string& settingsFile) {
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Application::SetPackagePath(packageDir);
    std::ifstream in(settingsFile);
    std::stringstream text;
    text << in.rdbuf();
    engine::settings::SetDocument(nlohmann::json::parse(text.str(), nullptr, false));
    App::InstallServices();
    App::UseService("");
    App::GuardSaving();
    // The same levels on every run.
    engine::Service<engine::RandomSource, engine::Random>::Install(std::make_shared<engine::XorShiftSource>(12345));
    engine::Service<engine::RandomSource, engine::ShuffleRandom>::Install(
        std::make_shared<engine::XorShiftSource>(12346));
}

std::string Progress::Text() const {
    std::string s = "level=" + std::to_string(maxPassedLevel) + " stars=" + std::to_string(sumStar) + " bag=";
    bool first = true;
    for (const auto& [k, v] : bag) {
        s += (first ? "" : ",") + k + ":" + std::to_string(v);
        first = false;
    }
    return s;
}

bool Progress::Read(const std::string& text, Progress& out) {
    std::istringstream in(text);
    std::string level, stars, bag;
    if (!(in >> level >> stars)) return false;
    in >> bag;
    if (level.rfind("level=", 0) != 0 || stars.rfind("stars=", 0) != 0 || bag.rfind("bag=", 0) != 0) return false;
    Progress p;
    p.maxPassedLevel = std::stoi(level.substr(6));
    p.sumStar = std::stoi(stars.substr(6));
    std::istringstream items(bag.substr(4));
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto colon = item.find(':');
        if (colon == std::string::npos) return false;
        p.bag[item.substr(0, colon)] = std::stoi(item.substr(colon + 1));
    }
    out = p;
    return true;
}

Progress Saved() {
    Progress p;
    if (DB::User) {
        p.maxPassedLevel = DB::User->MaxPassedLevel();
        p.sumStar = DB::User->SumStar();
    }
    if (DB::Bag)
        for (const auto& [k, v] : DB::Bag->Prop()) p.bag[k] = v;
    return p;
}

Road::Road() {
    subs.Subscribe<gp::Game::GameEndResultEvent>([this](gp::Game::GameEndResultEvent* e) {
        if (e->Won())
            ++wins;
        else
            ++losses;
    });
    subs.Subscribe<gp::LevelDoorOpenEndEvent>([this](gp::LevelDoorOpenEndEvent*) { ++doorOpens; });
}

Road::~Road() { subs.Dispose(); }

void Road::Launch() { engine::LoadScene("Logo"); }

void Road::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (frame)
            frame();
        else
            engine::Frame(kFrame);
    }
}

bool Road::Until(bool (Road::*done)() const, double gameSeconds) {
    for (int i = 0; i < static_cast<int>(gameSeconds / kFrame); ++i) {
        if ((this->*done)()) return true;
        Frames(1);
    }
    return (this->*done)();
}

bool Road::HomeShown() const { return Home() && SceneMain::ins()->gameObject()->activeInHierarchy(); }

bool Road::Home() const {
    if (!SceneMain::ins()) return false;
    auto* loading = Orvel::UI::Layer::LayerManager::Instance()->GetLayerController(4);
    return !loading || loading->ContentCount() == 0;
}

bool Road::LevelPlaying() const {
    gp::GameManager* gm = gp::GameManager::Instance();
    return gm && gm->LevelGame() && gm->Playing() && doorOpens > 0;
}

bool Road::UntilHome(double gameSeconds) { return Until(&Road::Home, gameSeconds); }

bool Road::UntilLevelPlaying(double gameSeconds) {
    endsBefore = wins + losses;
    return Until(&Road::LevelPlaying, gameSeconds);
}

// The front product a player would take: careful as the game's bot
// chooses; careless one the tray holds least of.
bool Road::Tap(bool careful) {
    // A gift offer over the level: the player closes it first.
    if (GiftPop* offer = GiftPop::ins().get()) {
        if (!offer->Closing()) Click(FindPart(offer->gameObject(), "CloseBtn"));
        return true;
    }
    gp::GameManager* gm = gp::GameManager::Instance();
    gp::Game* game = gm ? gm->LevelGame() : nullptr;
    if (!game || !game->Level() || Ended()) return false;
    std::vector<gp::Product*> front;
    for (const gp::ShelfBase* s : game->Level()->Shelves()) s->FrontProducts(front);
    if (front.empty()) return false;
    std::map<int, int> inTray, onFront;
    for (const gp::Product* p : game->Collector()->Products()) ++inTray[p->ID()];
    for (const gp::Product* p : front) ++onFront[p->ID()];
    // An id with fewer than two in the tray, so no three meet.
    auto score = [&](const gp::Product* p) {
        const int n = inTray[p->ID()];
        return (n < 2 ? 1000 : 0) - n * 100 - onFront[p->ID()];
    };
    gp::Product* best = careful ? gp::AutoplayBot::ChooseProduct(*game) : nullptr;
    if (!careful)
        best = *std::max_element(front.begin(), front.end(),
                                 [&](const gp::Product* a, const gp::Product* b) { return score(a) < score(b); });
    if (!best) return false;
    // The player's road: a finger on the screen over the product, through
    // the level's touch area and the shelf ray cast.
    glm::vec2 at;
    if (!gp::AutoplayBot::ScreenPointOf(*best, at)) return false;
    auto& input = engine::Service<engine::EventSystem>::Get();
    input.QueuePointerDown(0, at);
    input.QueuePointerUp(0, at);
    Frames(1);
    return true;
}

bool Road::Move() { return Tap(true); }

engine::GameObject* Road::PlayButton() const {
    if (!HomeShown()) return nullptr;
    auto* page = SceneMain::ins()->gameObject()->GetComponentInChildren<SceneMainContent>();
    engine::GameObject* play = page && page->_startButton ? page->_startButton->gameObject() : nullptr;
    return play && play->activeInHierarchy() ? play : nullptr;
}

bool Road::PlayButtonShown() const { return PlayButton() != nullptr; }

bool Road::PressPlay() {
    // The home page comes in a moment after the home itself.
    if (!HomeShown() || !Until(&Road::PlayButtonShown, 2)) return false;
    // Offers the home pops by itself are closed first, as a player would.
    for (int i = 0; i < 40 && GiftPop::ins(); ++i) {
        if (!GiftPop::ins()->Closing()) Click(FindPart(GiftPop::ins()->gameObject(), "CloseBtn"));
        Frames(8);
    }
    // So are the activities' boxes the home queued (a player closes them too).
    for (int i = 0; i < 40; ++i) {
        auto* layers = Orvel::UI::Layer::LayerManager::Instance();
        auto* popups = layers ? layers->GetLayerController(3) : nullptr;
        Orvel::UI::Layer::LayerContent* top = popups ? popups->CurrentContent() : nullptr;
        if (!top) break;
        engine::GameObject* close = nullptr;
        for (const char* name : {"CloseBtn", "BtnClose", "closeBtn", "CloseButton"})
            if ((close = FindPart(top->gameObject(), name)) && close->activeInHierarchy()) break;
        if (std::getenv("ROAD_TRACE")) std::fprintf(stderr, "road: closing %s\n", top->gameObject()->name().c_str());
        if (!close || !Click(close)) break;
        Frames(32);
    }
    Frames(16);
    return Click(PlayButton());
}

bool Road::Click(engine::GameObject* part) {
    if (!part || !part->activeInHierarchy()) return false;
    engine::ui::Refresh();
    auto* rt = dynamic_cast<engine::RectTransform*>(&part->transform());
    if (!rt) return false;
    const glm::vec2 at = rt->GetScreenRect().center();
    // Taken first: a button may close its own dialog in that frame.
    const engine::Ref<engine::GameObject> pressed(part);
    auto& es = engine::Service<engine::EventSystem>::Get();
    es.QueuePointerDown(0, at);
    es.QueuePointerUp(0, at);
    Frames(1);
    const auto& hit = es.lastPressPath();
    return std::find(hit.begin(), hit.end(), pressed) != hit.end();
}

engine::GameObject* Road::Part(const std::string& screen, const std::string& part) const {
    engine::GameObject* root = engine::FindObject(screen);
    return root ? FindPart(root, part) : nullptr;
}

engine::GameObject* Road::FindPart(engine::GameObject* root, const std::string& name) {
    if (root->name() == name) return root;
    for (size_t i = 0; i < root->childCount(); ++i)
        if (engine::GameObject* found = FindPart(root->child(i), name)) return found;
    return nullptr;
}

bool Road::UntilOpen(const std::string& screen, double gameSeconds) {
    for (int i = 0; i < static_cast<int>(gameSeconds / kFrame); ++i) {
        if (engine::FindObject(screen)) return true;
        Frames(1);
    }
    return engine::FindObject(screen) != nullptr;
}

bool Road::NextFromVictory() {
    if (!UntilOpen("VictoryDialog")) return false;
    // The buttons come in with the dialog's own animation.
    for (int i = 0; i < static_cast<int>(10 / kFrame); ++i) {
        // A level chest filled by the level opens its rewards over the dialog.
        if (Click(Part("RewardsDialog", "ReceiveBtn"))) Frames(64);
        for (const char* name : {"HasBgNextBtn", "NoBgNextBtn"})
            if (Click(Part("VictoryDialog", name))) return true;
        Frames(8);
    }
    return false;
}

bool Road::UntilVictory() {
    for (int i = 0; i < static_cast<int>(40 / kFrame); ++i) {
        if (Click(Part("RateUsBox", "BtnClose"))) Frames(32);
        if (Click(Part("ProductUnlockDialog", "ReceiveBtn"))) Frames(32);
        if (Part("VictoryDialog", "HomeBtn")) return true;
        Frames(1);
    }
    return false;
}

bool Road::HomeFromVictory() {
    if (!UntilVictory()) return false;
    for (int i = 0; i < 80; ++i) {
        // A level chest filled by the level opens its rewards over the dialog.
        if (Click(Part("RewardsDialog", "ReceiveBtn"))) Frames(64);
        if (Click(Part("VictoryDialog", "HomeBtn"))) break;
        Frames(8);
    }
    return Until(&Road::HomeShown, 20);
}

bool Road::HomeFromFailure() {
    if (!UntilOpen("FailureDialog")) return false;
    // The dialog's mask holds taps while it comes in.
    bool pressed = false;
    for (int i = 0; i < static_cast<int>(20 / kFrame) && !pressed; ++i) {
        pressed = Click(Part("FailureDialog", "HomeBtn"));
        if (!pressed) Frames(8);
    }
    return pressed && Until(&Road::HomeShown, 10);
}

bool Road::PlayToWin(int moves) {
    const int winsBefore = wins;
    for (int move = 0; !Ended() && (moves == 0 || move < moves); ++move) {
        if (!Tap(true)) {
            // A stage being revealed or slid in leaves no front for a moment.
            Frames(16);
            if (!Tap(true) && !Ended()) Frames(64);
            if (Ended()) break;
            continue;
        }
        Frames(16);
        if (move > 2000) return false;
    }
    if (moves != 0 && !Ended()) return true;
    Frames(4);
    return Ended() && wins > winsBefore;
}

bool Road::PlayToLose(int moves) {
    const int lossesBefore = losses;
    for (int move = 0; !Ended() && move < 2000 && (moves == 0 || move < moves); ++move) {
        if (!Tap(false)) Frames(64);
        Frames(16);
    }
    if (moves != 0 && !Ended()) return true;
    Frames(4);
    return Ended() && losses > lossesBefore;
}

}  // namespace roadplay
