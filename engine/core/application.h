// The application around the game: where it keeps its data, where its
// read-only package data lies, the pause, focus and quit notifications,
// and a quit request the host honours.
#pragma once

#include <string>

namespace engine {

class Application {
public:
    static const std::string& persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // The read-only package folder (bundles, the built-in version file,
    // the built-in resources); the host sets it.
    static const std::string& packagePath();
    static void SetPackagePath(std::string path);

    // Delivered at once to every component that overrides the hook, in
    // hierarchy order. The host and the test harness send them.
    static void SendPause(bool paused);
    static void SendFocus(bool focused);
    static void SendQuit();
    static bool isPaused();
    static bool isFocused();

    // Process-wide switches a phone honours; the desktop host keeps them
    // for the game to read (a window paces frames by the display).
    static void SetTargetFrameRate(int fps);
    static int targetFrameRate();
    static void SetMultiTouchEnabled(bool on);
    static bool multiTouchEnabled();
    // True: the screen never dims or sleeps while the game runs.
    static void SetNeverSleep(bool on);
    static bool neverSleep();

    // Asks the host to end the run after the current frame.
    static void Quit();
    static bool quitRequested();
    static void ClearQuitRequest();
};

}  // namespace engine
