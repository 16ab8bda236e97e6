// AutoplayBot: plays levels the way a player would, for unattended runs
// (the host's --autoplay) and for the tests that drive the game by taps.
// While a level is playing it chooses a product from what a player can see
// (the tray, the front and back rows) and taps the screen over it: the
// point is projected through the main camera and queued as a pointer down
// and up, so the tap takes the player's road (UI event system, the level's
// touch area, the shelf ray cast, the game manager). After a level ends it
// waits for the result chain, closes the pop-ups and goes on: the next level
// after a win, the same level again after a loss. At home it taps the play
// button once home has been idle a moment. Once per level it takes a
// rewarded ad a result dialog offers (the revive, the victory multiplier):
// it taps the offer and waits until the ad has reported its end.
//
//   AutoplayBot::Instance();                    // from now on every level is played
//   Product* p = AutoplayBot::ChooseProduct(*game);
//   AutoplayBot::TapNext();                     // one tap on the running level
#pragma once

#include <glm/vec2.hpp>

#include "src/core/event_system.h"
#include "src/core/singleton.h"
#include "src/gameplay/game.h"

namespace Orvel::Tessarine::GamePlay {

class AutoplayBot : public Orvel::Singleton::MonoSingleton<AutoplayBot> {
public:
    // The bot's pace: seconds of game time from one tap to the next.
    static constexpr float TapInterval = 1.0f;
    // A win's result chain opens after 2.3 s; the bot goes on after this.
    static constexpr float AfterEndDelay = 3.0f;
    // Home must stay idle this long before the bot starts a level.
    static constexpr float HomeIdleDelay = 1.0f;
    // A pop-up over a level in play (a guide, an offer) is dismissed after
    // this long, as a player in a hurry would.
    static constexpr float PopupDismissDelay = 2.0f;
    // An offer tap that brought no ad (it landed on an opening dialog) is
    // tried again after this long, at most AdTapTries times a level.
    static constexpr float AdTapRetry = 0.5f;
    static constexpr int AdTapTries = 10;

    // The front product to take next: one that completes a triple in the
    // tray, else the first step of the cheapest triple the visible products
    // allow without filling the tray, else the least harmful product. Null
    // when no product can be taken.
    static Product* ChooseProduct(const Game& game);
    // Where a tap over the product lands on screen (pixels from the bottom
    // left), through the main camera; false when the product is not on a
    // loaded shelf view of the running level or there is no main camera.
    static bool ScreenPointOf(const Product& product, glm::vec2& screen);
    // Chooses for the running level and queues the tap; false when there is
    // nothing to tap.
    static bool TapNext();

    int Taps() const { return _taps; }
    int Wins() const { return _wins; }
    int Losses() const { return _losses; }
    // Rewarded ads taken from the result dialogs.
    int AdsTaken() const { return _adsTaken; }

protected:
    void Init() override;
    void Update() override;
    void OnDestroy() override;

private:
    // A pop-up or the level's door is over the level and would take the tap.
    static bool Covered();
    void DismissPopups();
    void OnGameEnd(Game::GameEndResultEvent* e);
    void GoOn();
    void StartFromHome(float dt);
    // A new level: its offered ad may be taken again.
    void NewLevel();
    // Taps an offered ad or waits for the one showing; true while busy with it.
    bool WatchOfferedAd(float dt);
    bool AdOfferPending() const;

    Orvel::EventSystem::EventSubscriber _subscriber;
    float _sinceTap = TapInterval;
    float _sinceEnd = 0;
    float _homeIdle = 0;
    float _covered = 0;
    int _ended = 0;  // 1 won, -1 lost, 0 playing
    int _taps = 0;
    int _wins = 0;
    int _losses = 0;
    bool _toldNoCamera = false;
    bool _adTaken = false;  // this level's ad
    int _adTries = 0;
    float _sinceAdTap = AdTapRetry;
    int _adsTaken = 0;
};

}  // namespace Orvel::Tessarine::GamePlay
