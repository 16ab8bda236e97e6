// What every driver program starts with: its "--name value" flags, and a
// quiet process that outlives the test closing its pipe.
#pragma once

#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/kernel.h"
#include "engine/log/log.h"

namespace drivers {

class Args {
public:
    Args(int argc, char** argv) {
        for (int i = 1; i + 1 < argc; i += 2) values_[argv[i]] = argv[i + 1];
    }
    // name with its dashes: "--data"
    std::string Text(const std::string& name) const {
        auto it = values_.find(name);
        return it == values_.end() ? std::string() : it->second;
    }
    int Int(const std::string& name, int fallback = 0) const {
        auto it = values_.find(name);
        return it == values_.end() ? fallback : std::atoi(it->second.c_str());
    }
    double Number(const std::string& name, double fallback) const {
        auto it = values_.find(name);
        return it == values_.end() ? fallback : std::atof(it->second.c_str());
    }

private:
    std::map<std::string, std::string> values_;
};

inline void StartQuietly() {
    std::signal(SIGPIPE, SIG_IGN);
    engine::SetMainThread();
    engine::SetConsoleLog(false);
}

}  // namespace drivers
