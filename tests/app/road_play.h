// The main road on the packed content, driven as a player would: the
// launch from the logo scene, home, the level the start-up or the play
// button opens, moves on its shelves, the level's end. Shared by the
// in-process road test and road_driver (the process the killed-run test
// starts and kills). No test framework in here: each step says whether it
// got where it was going.
//
//   roadplay::Setup(dataDir, packageDir, settingsFile);   // the host's part
//   roadplay::Road road;
//   road.Launch();
//   if (!road.UntilHome()) ...;
//   road.UntilLevelPlaying(); road.PlayToWin();
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/core/game_object.h"
#include "src/core/event_system.h"

namespace roadplay {

// The engine on the data folder and package, offline, with the game's
// services (what shelfgame does before its first scene), and fixed seeds.
void Setup(const std::string& dataDir, const std::string& packageDir, const std::string& settingsFile);

// What the player has been shown as saved: the level passed, the stars,
// the bag.
struct Progress {
    int maxPassedLevel = 0;
    int sumStar = 0;
    std::map<std::string, int> bag;
    friend bool operator==(const Progress&, const Progress&) = default;
    // "level=1 stars=3 bag=Back:2,Hint:3,..." (one line, no blanks in the bag).
    std::string Text() const;
    static bool Read(const std::string& text, Progress& out);
};
Progress Saved();

class Road {
public:
    static constexpr double kFrame = 1.0 / 64.0;

    Road();
    ~Road();

    void Launch();
    void Frames(int n);
    // One frame of kFrame; a window test draws it as well.
    std::function<void()> frame;
    // Frames until home is open and the loading screen gone (a new player's
    // level 1 may cover it at once).
    bool UntilHome(double gameSeconds = 60);
    // Frames until a level has opened its door and is being played.
    bool UntilLevelPlaying(double gameSeconds = 60);
    // Moves of a careful player until the level is won; false when it ended
    // otherwise. With moves > 0 at most that many: true while it goes on.
    bool PlayToWin(int moves = 0);
    // The same with moves that only fill the tray, until the level is lost.
    bool PlayToLose(int moves = 0);
    // One careful move; false when there was none to make.
    bool Move();
    bool Home() const;
    // Open and not hidden under a level.
    bool HomeShown() const;
    // Taps the home page's play button as a finger would (waiting a moment
    // for the page).
    bool PressPlay();
    // The home page's play button while it shows, else null.
    engine::GameObject* PlayButton() const;
    // A finger on the centre of a UI part; true when the press reached it.
    bool Click(engine::GameObject* part);
    // A part of the open screen or dialog object named screen, or null.
    engine::GameObject* Part(const std::string& screen, const std::string& part) const;
    bool UntilOpen(const std::string& screen, double gameSeconds = 10);
    // The victory dialog's next button, once the dialog shows it.
    bool NextFromVictory();
    // Until the victory dialog's buttons show, past the rate-us box and the
    // goods a passed level unlocks.
    bool UntilVictory();
    // Then its home button (after a filled level chest's rewards), then home.
    bool HomeFromVictory();
    // The failure dialog's home button (no revive, no retry), then home.
    bool HomeFromFailure();
    int wins = 0;
    int losses = 0;
    int doorOpens = 0;

private:
    bool Until(bool (Road::*done)() const, double gameSeconds);
    bool Ended() const { return wins + losses > endsBefore; }
    bool LevelPlaying() const;
    bool PlayButtonShown() const;
    bool Tap(bool careful);
    static engine::GameObject* FindPart(engine::GameObject* root, const std::string& name);
    Orvel::EventSystem::EventSubscriber subs;
    int endsBefore = 0;
};

}  // namespace roadplay
