// Engine log: every message the engine layer reports goes through here.
// The game installs a listener that feeds its own logger; the console copy
// can be switched off without silencing listeners. Safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

struct LogMessage {
    LogType type;
    std::string text;
    std::string stackTrace;  // may be empty
    bool mainThread;
};

using LogListener = std::function<void(const LogMessage&)>;

// Returns a token for RemoveLogListener.
int AddLogListener(LogListener listener);
void RemoveLogListener(int token);

void SetConsoleLog(bool on);
bool ConsoleLogEnabled();

// Marks the calling thread as the game's main thread.
void SetMainThread();
bool IsMainThread();

void Log(LogType type, std::string_view text, std::string_view stackTrace = {});
inline void LogInfo(std::string_view text) { Log(LogType::Log, text); }
inline void LogWarning(std::string_view text) { Log(LogType::Warning, text); }
inline void LogError(std::string_view text) { Log(LogType::Error, text); }

const char* LogTypeName(LogType type);

}  // namespace engine
