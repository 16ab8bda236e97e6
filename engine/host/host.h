// The host program: parses the command line, sets up the data folder, the
// package folder (unless set already: the folder "package" beside the
// executable), the settings and the clocks, then runs the frame loop until
// the run's limit, a quit request or a signal.
//
//   shelfgame [--headless] [--data DIR] [--frames N] [--dt SECONDS]
//             [--seconds S] [--settings FILE]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::host {

struct Options {
    bool headless = false;
    std::string dataDir;
    std::optional<uint64_t> frames;
    double dt = 1.0 / 60.0;
    std::optional<double> seconds;
    std::string settingsFile;
};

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

// Runs the game; returns the process exit code. firstScene is loaded on the
// first frame when it is registered.
int Run(const Options& options, const std::string& firstScene);
int Main(int argc, char** argv, const std::string& firstScene);

}  // namespace engine::host
