// A running level on the game manager with the dialogs of the props and the
// result chain stood in: every stand-in records its opening and its show
// arguments into one trace and can fire its callbacks; the neighbours
// (gift offers, pig bank, product unlocks, live-ops, ranks, background,
// revive star change) record their calls into the same trace.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/template.h"
#include "src/gameplay/game_manager.h"
#include "src/ui/layer_manager.h"
#include "tests/gameplay/board.h"
#include "tests/support/screens.h"

namespace gptest {

using Orvel::Tessarine::GamePlay::GameManager;

class LevelFixture {
public:
    LevelFixture();
    ~LevelFixture();

    // Builds the board, hands it to the game manager as the running level
    // and starts it as a level start does.
    void Start(const std::vector<StageSetup>& stages, float timer = 0, int level = 1);
    GameManager& gm() const { return *GameManager::Instance(); }
    Game& game() const { return *board.game; }
    // The neighbours' and dialogs' calls since the last call, space-separated.
    std::string Calls();
    // The stand-in dialog opened last at path, null for none.
    template <class T>
    T* Last(const std::string& path) const;
    bool HudVisible() const;

    Board board;
    shelftest::Screens screens{board.world};
    std::vector<std::string> calls;
    std::vector<engine::GameObject*> opened;  // in opening order
    bool storeReady = true;
    bool pigBankUnlocked = false;
    bool unlocksProducts = false;
};

// The stand-ins.
struct StandInDialog : Orvel::UI::Layer::LayerContent {
    std::string path;
};
struct BuyPropStandIn : StandInDialog, Orvel::Tessarine::GamePlay::IBuyPropDialog {
    void Show(PropID id, REWARD_PLACE place, bool pause, bool hideBanner) override;
};
struct PropNotEnoughStandIn : StandInDialog, Orvel::Tessarine::GamePlay::IPropNotEnoughDialog {
    void Show(PropID id, bool pause, bool hideBanner) override;
};
struct RateUsStandIn : StandInDialog, Orvel::Tessarine::GamePlay::IRateUsBox {};
struct EndPigBankStandIn : StandInDialog, IEndPigBankDialog {
    void Show(int addGold) override;
};

template <class T>
T* LevelFixture::Last(const std::string& path) const {
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        auto* d = (*it)->GetComponent<StandInDialog>();
        if (d && d->path == path) return dynamic_cast<T*>(d);
    }
    return nullptr;
}

}  // namespace gptest
