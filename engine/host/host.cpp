/*
 * Takes the game from command line to exit code. Main parses the arguments and passes them to Run,
 * which prepares the data folder, settings, window and first scene, drives frames until a limit,
 * signal, quit, closed window or headless fatal error ends them, then tears down. A window opener
 * must be set before Run, or the run is headless. The stop flag, the window flag and the first
 * fatal error are shared at file level, so they describe one run at a time.
 */
#include "engine/host/host.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/bridge/local_notifications.h"
#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"

namespace engine::host {
namespace {

// The type a signal handler may write to. The handler does nothing else, as little else is allowed
// there; the frame loop reads the flag between frames.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Whether the run in progress has a window.
bool g_hasWindow = false;

struct Fatal {
    std::string message;
    int code = 0;
};

Fatal& TheFatal() {
    static Fatal fatal;
    // Registers the reset once, on first use. The callback calls TheFatal again, which works
    // because it runs after this initialization is over.
    static bool registered = (RegisterReset([] { TheFatal() = Fatal{}; }), true);
    (void)registered;
    return fatal;
}

// A function-local static exists from its first use, so an opener can be set even while other
// globals are being initialized.
WindowOpener& Opener() {
    static WindowOpener opener;
    return opener;
}

// The whole text must be a number: "1.5x", a leading blank and a leading plus are refused. The
// locale plays no part, but "inf" and "nan" do parse, so callers check the range.
bool ParseNumber(const std::string& text, double& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A minus sign or a number too large for 64 bits is refused rather than wrapped.
bool ParseCount(const std::string& text, uint64_t& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative path is passed over, since the folder would then depend on where the game was
    // started. "/data" gives "/data/shelfgame".
    if (xdg && *xdg == '/') return (fs::path(xdg) / "shelfgame").string();
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return (fs::path(home) / ".local" / "share" / "shelfgame").string();
    return (fs::temp_directory_path() / "shelfgame").string();
}

}  // namespace

void SetWindowOpener(WindowOpener opener) { Opener() = std::move(opener); }

void ReportFatal(const std::string& message, int exitCode) {
    Fatal& fatal = TheFatal();
    // The first error wins; later ones are often its consequences and would hide the cause.
    if (!fatal.message.empty()) return;
    // A message that is not empty is what marks the run as failed, so an empty one is replaced.
    fatal.message = message.empty() ? std::string("the game cannot go on") : message;
    fatal.code = exitCode;
    std::cerr << "shelfgame: " << fatal.message << std::endl;
    // Logged after the state is set, so a report made from within logging returns at once.
    LogError(fatal.message);
}

const std::string& FatalMessage() { return TheFatal().message; }

std::string DefaultPackageDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Linux's link to the running program, so the package is found from any working directory:
    // "/opt/game/shelfgame" leads to "/opt/game/package".
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (exe.parent_path() / "package").string();
}

const char* Usage() {
    return "usage: shelfgame [--headless] [--data DIR] [--frames N] [--dt SECONDS] [--seconds S] [--settings FILE]\n"
           "                 [--screenshot FILE] [--service URL] [--autoplay]\n"
           "                 [--from-notification N]\n"
           "  --headless     run without a window (the default when there is no display)\n"
           "  --data DIR     persistent data folder (default: $XDG_DATA_HOME/shelfgame)\n"
           "  --frames N     stop after N frames\n"
           "  --dt SECONDS   frame delta (default 1/60)\n"
           "  --seconds S    stop once S seconds of unscaled time have run\n"
           "  --settings F   settings file (JSON object)\n"
           "  --screenshot F write the window's last frame to F as PNG when the run ends\n"
           "  --service URL  the game service to run against (http:// or https://); frames follow the wall clock\n"
           "  --autoplay     the game's bot plays the levels\n"
           "  --from-notification N  start as if opened from the local notification with id N\n";
}

// Returns false with error set at the first bad argument, and o may then be partly filled. A
// repeated option takes its last value. Help does not end the parsing, so a bad option after it
// still fails.
bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string& error, bool& help) {
    help = false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A display variable that is set but empty counts as no display.
    o.headless = !(display && *display) && !(wayland && *wayland);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index, so the value is not read as an option next. It is taken as
        // it stands, even if it starts with dashes: "--data --headless" names a folder
        // "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return false;
            if (o.dataDir.empty()) {
                error = "--data needs a folder";
                return false;
            }
        } else if (a == "--settings") {
            if (!value(o.settingsFile)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
            if (o.screenshot.empty()) {
                error = "--screenshot needs a file";
                return false;
            }
        } else if (a == "--service") {
            if (!value(o.service)) return false;
            // rfind with position 0 looks at the start alone, making this a prefix test.
            const bool web = o.service.rfind("http://", 0) == 0 || o.service.rfind("https://", 0) == 0;
            if (!web || o.service.find_first_of(" \t\r\n") != std::string::npos) {
                error = "--service needs an http:// or https:// address, got \"" + o.service + "\"";
                return false;
            }
            while (o.service.size() > 1 && o.service.back() == '/') o.service.pop_back();
        } else if (a == "--from-notification") {
            if (!value(v)) return false;
            int id = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), id);
            if (ec != std::errc() || end != v.data() + v.size()) {
                error = "--from-notification needs a notification id, got \"" + v + "\"";
                return false;
            }
            o.fromNotification = id;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            uint64_t n = 0;
            // Zero is accepted and ends the run before its first frame.
            if (!ParseCount(v, n)) {
                error = "--frames needs a whole number, got \"" + v + "\"";
                return false;
            }
            o.frames = n;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            double d = 0;
            // Written as !(d > 0) because a NaN fails each comparison; d <= 0 would let it
            // through.
            if (!ParseNumber(v, d) || !(d > 0) || d > 10) {
                error = "--dt needs seconds in (0, 10], got \"" + v + "\"";
                return false;
            }
            o.dt = d;
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            double s = 0;
            // Refuses NaN in the same way; infinity passes and sets no end.
            if (!ParseNumber(v, s) || !(s >= 0)) {
                error = "--seconds needs a number of seconds, got \"" + v + "\"";
                return false;
            }
            o.seconds = s;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // Done last, so the environment matters only when no folder was given.
    if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
    return true;
}

bool HasWindow() { return g_hasWindow; }

const nlohmann::json& Settings() { return settings::Document(); }
void SetSettings(nlohmann::json settings) { settings::SetDocument(std::move(settings)); }

int Run(const Options& o, const std::string& firstScene, const StartHook& onStart) {
    namespace fs = std::filesystem;
    SetMainThread();
    // An error left from an earlier run would end a headless one after its first frame.
    TheFatal() = Fatal{};
    // Otherwise writing to a connection the other side has closed would kill the process; now the
    // write fails with an error.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    // The second test catches a path that exists but is not a folder.
    if (ec || !fs::is_directory(o.dataDir)) {
        std::cerr << "shelfgame: cannot use data folder \"" << o.dataDir << "\": " << ec.message() << "\n";
        return 2;
    }
    // Made absolute so that a later change of working directory does not move the data.
    Application::SetPersistentDataPath(fs::absolute(o.dataDir).string());
    DesktopNotificationScheduler::SetLaunchNotification(o.fromNotification);
    // A package path set before Run is kept.
    if (Application::packagePath().empty()) Application::SetPackagePath(DefaultPackageDir());

    if (!o.settingsFile.empty()) {
        std::ifstream f(o.settingsFile, std::ios::binary);
        if (!f) {
            std::cerr << "shelfgame: cannot read settings file \"" << o.settingsFile << "\"\n";
            return 2;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        // The last argument turns exceptions off; bad JSON comes back as a discarded value, tested
        // next. Valid JSON of another kind, such as [1], is refused too.
        nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            std::cerr << "shelfgame: settings file \"" << o.settingsFile << "\" is not a JSON object\n";
            return 2;
        }
        SetSettings(std::move(j));
    }

    std::unique_ptr<Window> window;
    if (!o.headless) {
        // Stands as the reason when no opener is set; an opener that fails can replace it.
        std::string why = "this build has no window";
        if (Opener()) window = Opener()(o, why);
        // Not an error: the run goes on without a window, so the code below tests window and not
        // o.headless.
        if (!window) LogWarning("No window (" + why + "); running headless");
    }
    if (!o.screenshot.empty() && !window) {
        std::cerr << "shelfgame: --screenshot needs a window\n";
        ResetEngine();
        return 2;
    }
    // Set before the hook, which may ask HasWindow.
    g_hasWindow = static_cast<bool>(window);
    // Comes before the scene lookup, so scenes the hook registers are found.
    if (onStart) onStart(o);
    if (!firstScene.empty() && SceneRegistered(firstScene)) {
        LoadScene(firstScene);
    } else {
        // A newcomer's first question: why is nothing happening.
        LogWarning("No scene \"" + firstScene + "\" is registered; " +
                   (window ? "showing the renderer demo scene" : "running the frame loop with an empty scene"));
        if (window) window->ShowDemoScene();
    }

    const auto wallStart = std::chrono::steady_clock::now();
    uint64_t frames = 0;
    double elapsed = 0;
    auto last = std::chrono::steady_clock::now();
    while (!g_stop && !Application::quitRequested()) {
        // Tested before the frame, so a limit of 3 runs exactly 3 frames.
        if (o.frames && frames >= *o.frames) break;
        // The margin absorbs rounding in the sum: ten steps of 0.1 add up to just under 1 and
        // would otherwise cost an eleventh frame.
        if (o.seconds && elapsed + 1e-9 >= *o.seconds) break;
        double dt = o.dt;
        if (window) {
            if (!window->Pump()) break;  // closed: the quit hooks run below
            // Real frame time, held to a quarter second across stalls.
            auto now = std::chrono::steady_clock::now();
            // The first frame has no earlier one to measure from and takes the set delta. After a
            // stall of 2 s the game moves on by 0.25 s.
            dt = frames == 0 ? o.dt : std::min(0.25, std::chrono::duration<double>(now - last).count());
            last = now;
        }
        // Waits for a point counted from the start rather than for one delta, so errors do not add
        // up and a slow frame is caught up. At 1/60 s, the frame after the first 60 starts no
        // earlier than 1 s in.
        if (!window && !o.service.empty()) {
            // The peer answers in wall time: a frame of game time takes one of wall time.
            std::this_thread::sleep_until(wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(elapsed)));
        }
        Frame(dt);
        if (window) window->Present();
        ++frames;
        elapsed += dt;
        // Headless nobody reads a message: the run ends with it.
        if (!window && !TheFatal().message.empty()) break;
    }
    int code = 0;
    // Taken before the quit hooks and the reset, while the window still shows the last frame.
    if (window && !o.screenshot.empty()) {
        std::string why;
        if (!window->Screenshot(o.screenshot, why)) {
            std::cerr << "shelfgame: cannot write screenshot \"" << o.screenshot << "\": " << why << "\n";
            code = 1;
        }
    }
    Application::SendQuit();
    // Read before ResetEngine, for which TheFatal registered its clearing. A fatal code replaces
    // the screenshot's 1; a fatal error reported with code 0 leaves the result as it was.
    if (TheFatal().code != 0) code = TheFatal().code;
    ResetEngine();
    // The window outlives the reset, so whatever the reset destroys can still use it.
    window.reset();
    g_hasWindow = false;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::cout << "shelfgame: " << frames << " frames, " << elapsed << " s game time, " << wall << " s wall time\n";
    return code;
}

int Main(int argc, char** argv, const std::string& firstScene, const StartHook& onStart) {
    // Skips the program's name; argc must be at least 1.
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o;
    std::string error;
    bool help = false;
    // A bad command line prints to the error stream and returns 2, while asking for help prints to
    // standard output and returns 0.
    if (!ParseArgs(args, o, error, help)) {
        std::cerr << "shelfgame: " << error << "\n" << Usage();
        return 2;
    }
    if (help) {
        std::cout << Usage();
        return 0;
    }
    return Run(o, firstScene, onStart);
}

}  // namespace engine::host
