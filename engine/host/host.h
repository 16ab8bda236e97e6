// The host program: parses the command line, sets up the data folder, the
// package folder (unless set already: the folder "package" beside the
// executable), the settings and the clocks, then runs the frame loop until
// the run's limit, a quit request or a signal.
//
//   shelfgame [--headless] [--data DIR] [--frames N] [--dt SECONDS]
//             [--seconds S] [--settings FILE] [--screenshot FILE] [--service URL]
//             [--autoplay] [--from-notification N]
//
// --service names the real peer the game talks to (its base address); the
// game reads it in its start hook. With a peer, headless frames are paced
// to the wall clock, since the peer's time-outs are wall time.
//
// With a window opener installed (engine/window's Install) and a display,
// the run opens a window unless --headless is given: frames are paced by
// the display (vsync) and game time advances by the real frame time; the
// window's close button ends the run through the normal quit hooks, and
// --screenshot writes the last frame as PNG when the run ends. Without a
// registered first scene the window shows the opener's demo scene.
// --from-notification N starts the run as if the player had tapped the
// local notification with id N (the desktop scheduler reports it).
// Options the engine does not act on itself (--autoplay) reach the program
// through the start hook, which runs before the first scene loads.
// Exit status: 0; 1 when the screenshot failed; 2 for a bad command line,
// data folder or settings file; kExitCannotGoOn after ReportFatal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine::host {

struct Options {
    bool headless = false;
    std::string dataDir;
    std::optional<uint64_t> frames;
    double dt = 1.0 / 60.0;
    std::optional<double> seconds;
    std::string settingsFile;
    std::string screenshot;
    std::string service;  // http:// or https:// base address; empty: none
    // The program lets its bot play.
    bool autoplay = false;
    std::optional<int> fromNotification;
};

// A window the frame loop runs in.
class Window {
public:
    virtual ~Window() = default;
    // Delivers the window's input to the engine; false once it was closed.
    virtual bool Pump() = 0;
    // Draws the frame and shows it (waiting for the display's refresh).
    virtual void Present() = 0;
    // Draws the current frame again and writes it as PNG; false with a reason.
    virtual bool Screenshot(const std::string& path, std::string& error) = 0;
    // Puts the renderer's demo scene up (no first scene is registered).
    virtual void ShowDemoScene() = 0;
};
// Opens a window for the run, or returns null with a reason.
using WindowOpener = std::function<std::unique_ptr<Window>(const Options& options, std::string& error)>;
void SetWindowOpener(WindowOpener opener);

// Fills options from argv; on a bad command line returns false with a
// message in error. --help sets help.
bool ParseArgs(const std::vector<std::string>& args, Options& options, std::string& error, bool& help);
const char* Usage();

// The settings file's contents (an object), as the host read it.
const nlohmann::json& Settings();
void SetSettings(nlohmann::json settings);

// The folder "package" beside the running executable; empty when the
// executable cannot be found.
std::string DefaultPackageDir();

// A run that cannot go on as the player expects (a start-up that stops,
// progress that can no longer be saved): the message goes to stderr as
// "shelfgame: <message>" and to the log, and the run's exit status becomes
// exitCode. Headless the run ends after the current frame; with a window
// it ends when the player closes it, the game showing the message there.
// Only the first report counts; a new Run and the tests' reset clear it.
constexpr int kExitCannotGoOn = 3;
void ReportFatal(const std::string& message, int exitCode = kExitCannotGoOn);
// The first report's message; empty when there was none.
const std::string& FatalMessage();
// Whether the current run has a window (false outside Run).
bool HasWindow();

// Runs the game; returns the process exit code. firstScene is loaded on the
// first frame when it is registered; onStart runs just before that.
using StartHook = std::function<void(const Options& options)>;
int Run(const Options& options, const std::string& firstScene, const StartHook& onStart = {});
int Main(int argc, char** argv, const std::string& firstScene, const StartHook& onStart = {});

}  // namespace engine::host
