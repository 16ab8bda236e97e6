#include "engine/log/log.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<int, LogListener>> listeners;
    int nextToken = 1;
    bool console = true;
    std::thread::id mainThread = std::this_thread::get_id();
};

Registry& Reg() {
    static Registry r;
    return r;
}

// A listener that logs must not deadlock or recurse for ever.
thread_local int t_depth = 0;

}  // namespace

int AddLogListener(LogListener listener) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    int token = r.nextToken++;
    r.listeners.emplace_back(token, std::move(listener));
    return token;
}

void RemoveLogListener(int token) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    for (auto it = r.listeners.begin(); it != r.listeners.end(); ++it) {
        if (it->first == token) {
            r.listeners.erase(it);
            return;
        }
    }
}

void SetConsoleLog(bool on) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.console = on;
}

bool ConsoleLogEnabled() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.console;
}

void SetMainThread() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    r.mainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.mainThread == std::this_thread::get_id();
}

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Log(LogType type, std::string_view text, std::string_view stackTrace) {
    if (t_depth > 2) return;
    ++t_depth;
    auto& r = Reg();
    std::vector<LogListener> listeners;
    bool console;
    LogMessage msg{type, std::string(text), std::string(stackTrace), false};
    {
        std::lock_guard lock(r.mutex);
        console = r.console;
        msg.mainThread = r.mainThread == std::this_thread::get_id();
        listeners.reserve(r.listeners.size());
        for (auto& [token, l] : r.listeners) listeners.push_back(l);
    }
    if (console) {
        std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), msg.text.c_str());
        if (!msg.stackTrace.empty()) std::fprintf(stderr, "%s\n", msg.stackTrace.c_str());
    }
    // Listeners run outside the lock: they may log again or take their own locks.
    for (auto& l : listeners) {
        try {
            l(msg);
        } catch (...) {
            // A broken sink must not take the caller down with it.
        }
    }
    --t_depth;
}

}  // namespace engine
