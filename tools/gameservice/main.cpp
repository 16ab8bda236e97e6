// gameservice: the loopback game service for local play and tests.
//
//   gameservice --port N --data DIR --settings FILE [--quiet]
//
// Listens on 127.0.0.1 only; --port 0 picks a free port. Prints
// "gameservice listening on http://127.0.0.1:<port>" once it serves, then
// one line per answered request (unless --quiet), and stops on SIGINT or
// SIGTERM. The settings file is the game's (content/settings.json holds the
// development values).
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/gameservice/game_service.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

const char* kUsage = "usage: gameservice --port N --data DIR --settings FILE [--quiet]\n";

bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return false;
    port = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gameservice::Options options;
    options.printRequests = true;
    std::string settingsFile;
    bool havePort = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--port" && value(v) && ParsePort(v, options.port)) {
            havePort = true;
        } else if (a == "--data" && value(options.dataDir) && !options.dataDir.empty()) {
        } else if (a == "--settings" && value(settingsFile)) {
        } else if (a == "--quiet") {
            options.printRequests = false;
        } else {
            std::cerr << "gameservice: bad argument \"" << a << "\"\n" << kUsage;
            return 2;
        }
    }
    if (!havePort || options.dataDir.empty() || settingsFile.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream in(settingsFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    options.settings = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || options.settings.is_discarded() || !options.settings.is_object()) {
        std::cerr << "gameservice: \"" << settingsFile << "\" is no readable JSON object\n";
        return 2;
    }

    gameservice::GameService service(std::move(options));
    std::string error;
    if (!service.Start(error)) {
        std::cerr << "gameservice: " << error << "\n";
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("gameservice listening on %s\n", service.BaseUrl().c_str());
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.Stop();
    return 0;
}
