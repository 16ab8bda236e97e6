// Logging: named loggers with severity levels, one log file per
// run, and the engine's own log feed routed into the logger "Engine".
//
//   Logs::Common()->Info("Loaded {0} tables in {1:f2} s", count, seconds);
//   Logs::Game()->Error("Bad price {0}", id);     // carries a stack trace
//   logger->Exception(e);                          // e.what() is the format
//
// A logger formats each message into one line (its formatter: by default
// "[identifier:Name] " + the filled format) and hands it to every registered
// appender. The only appender is FileLogAppender, which writes
// <persistent data>/Logs/<yyyy.MM.dd_HH.mm.ss>.log ("_1", "_2", ... added when a
// run of the same second has that name), flushed after every line.
// Logs::Init (called by the start-up object) attaches the file and the
// "Engine", "Net" and "Game" loggers; before it, messages go nowhere.
//
// Formats are engine::text::Format's composite formats; a format that cannot
// be filled is written unchanged. The registry and the appender list are
// locked: the engine may deliver log messages from other threads, and a
// line from another thread gets the short format without frame count and
// game time. Loggers and appenders are shared objects, so a logger or an
// appender removed while another thread is still using it stays alive until
// that use ends.
#pragma once

#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/log/log.h"
#include "engine/text/format.h"

namespace Orvel::Logger {

// Lower is more severe.
enum class LogLevel : int {
    None = 0,
    Exception = 1,
    Error = 2,
    Assert = 3,
    Warning = 4,
    Info = 5,
    Debug = 6,
    Trace = 7,
    Max = 8
};
// "Info", "Error", ...
const char* LogLevelName(LogLevel level);

enum class LogStackTraceMode : int { None = 0, Script = 1, All = 2 };

// One argument of a message, as engine::text::Format takes it.
using LogArg = engine::text::detail::Arg;

class ILogAppender {
public:
    virtual ~ILogAppender() = default;
    virtual void Append(LogLevel level, const std::string& message, const std::string& stackTrace) = 0;
};

// An optional identity shown in front of the logger name.
class ILogIdentifier {
public:
    virtual ~ILogIdentifier() = default;
    virtual std::string Name() const = 0;
};

// (module name, identifier or null, format, arguments) -> the message.
using Formatter = std::function<std::string(std::string_view module, const ILogIdentifier* identifier,
                                            std::string_view format, std::span<const LogArg> args)>;

class Logger {
public:
    // An empty formatter means LogManager::DefaultFormatter.
    Logger(std::string name, LogLevel level, LogStackTraceMode mode, std::shared_ptr<const ILogIdentifier> identifier,
           Formatter formatter, std::string_view userScriptRootPath);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string& Name() const { return name_; }
    const ILogIdentifier* Identifier() const { return identifier_.get(); }
    // Messages of a higher number than Level are dropped.
    LogLevel Level() const { return level_.load(std::memory_order_relaxed); }
    void SetLevel(LogLevel level) { level_.store(level, std::memory_order_relaxed); }
    LogStackTraceMode StackTraceMode() const { return mode_.load(std::memory_order_relaxed); }
    void SetStackTraceMode(LogStackTraceMode mode) { mode_.store(mode, std::memory_order_relaxed); }
    // Backslashes become "/"; empty when unset.
    std::string UserScriptRootPath() const;
    void SetUserScriptRootPath(std::string_view path);

    // The operations below and LogOut are never inlined: the stack trace
    // skips a fixed number of the logger's own frames.
    template <class... A>
    [[gnu::noinline]] void Exception(std::string_view format, const A&... args) {
        if (Level() < LogLevel::Exception) return;
        const std::array<LogArg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        LogOut(LogLevel::Exception, format, list);
        __asm__ __volatile__("");  // keeps this frame: no tail call into LogOut
    }
    // The object's text is the format, with no arguments.
    void Exception(const std::exception& exception);

    template <class... A>
    [[gnu::noinline]] void Error(std::string_view format, const A&... args) {
        if (Level() < LogLevel::Error) return;
        const std::array<LogArg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        LogOut(LogLevel::Error, format, list);
        __asm__ __volatile__("");
    }

    template <class... A>
    [[gnu::noinline]] void Warning(std::string_view format, const A&... args) {
        if (Level() < LogLevel::Warning) return;
        const std::array<LogArg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        LogOut(LogLevel::Warning, format, list);
        __asm__ __volatile__("");
    }

    template <class... A>
    [[gnu::noinline]] void Info(std::string_view format, const A&... args) {
        if (Level() < LogLevel::Info) return;
        const std::array<LogArg, sizeof...(A)> list{engine::text::detail::MakeArg(args)...};
        LogOut(LogLevel::Info, format, list);
        __asm__ __volatile__("");
    }

    // Level test, formatting, stack trace, then every appender in order.
    void LogOut(LogLevel level, std::string_view format, std::span<const LogArg> args);

private:
    // One "method (file:line)\n" per frame of the caller's stack.
    std::string GenerateStackTrace() const;

    const std::string name_;
    const std::shared_ptr<const ILogIdentifier> identifier_;
    std::atomic<LogLevel> level_;
    std::atomic<LogStackTraceMode> mode_;
    mutable std::mutex rootMutex_;
    std::string userScriptRootPath_;
    const Formatter formatter_;
};

// The registry of loggers and the list of appenders; set up on first use.
class LogManager {
public:
    // The logger "Common" (level Info, stack-trace mode None).
    static Logger* Common();

    // An existing (name, identifier) is reported on Common and returned unchanged.
    static std::shared_ptr<Logger> CreateLogger(const std::string& name, LogLevel level = LogLevel::Info,
                                                LogStackTraceMode mode = LogStackTraceMode::None,
                                                std::shared_ptr<const ILogIdentifier> identifier = nullptr,
                                                Formatter formatter = nullptr);
    // Identifiers compare by identity.
    static std::shared_ptr<Logger> GetLogger(const std::string& name, const ILogIdentifier* identifier = nullptr);
    static void RemoveLogger(const Logger* logger);
    static void RemoveLogger(const std::string& name, const ILogIdentifier* identifier = nullptr);

    // Both throw engine::Failure for a null appender; RegisterAppender also
    // for one already registered ("Appender {0} already registered.").
    static void RegisterAppender(std::shared_ptr<ILogAppender> appender);
    static void UnregisterAppender(const std::shared_ptr<ILogAppender>& appender);
    // A copy of the list, in registration order.
    static std::vector<std::shared_ptr<ILogAppender>> Appenders();
    // The appender at index, or null past the end (LogOut reads the list
    // again at every step).
    static std::shared_ptr<ILogAppender> AppenderAt(std::size_t index);

    // "[" + identifier name + ":" + module + "] " + the filled format.
    static std::string DefaultFormatter(std::string_view module, const ILogIdentifier* identifier,
                                        std::string_view format, std::span<const LogArg> args);
};

class FileLogAppender final : public ILogAppender {
public:
    // Creates the directory when missing. A file of that name is never
    // replaced (runs started in the same second): the name gets "_1", "_2",
    // ... before its extension, the first that is free.
    FileLogAppender(const std::string& directory, const std::string& fileName);
    ~FileLogAppender() override;
    FileLogAppender(const FileLogAppender&) = delete;
    FileLogAppender& operator=(const FileLogAppender&) = delete;

    void Append(LogLevel level, const std::string& message, const std::string& stackTrace) override;
    // Later lines are dropped.
    void Close();

    const std::string& FilePath() const { return path_; }

private:
    const std::thread::id mainThreadId_;
    std::string path_;
    std::mutex lock_;
    std::FILE* writer_ = nullptr;
};

// Feeds the engine's log messages into a logger.
class EngineLogAdaptor {
public:
    // Subscribes HandleLog to the engine's log feed.
    explicit EngineLogAdaptor(std::shared_ptr<Logger> logger);
    ~EngineLogAdaptor();
    EngineLogAdaptor(const EngineLogAdaptor&) = delete;
    EngineLogAdaptor& operator=(const EngineLogAdaptor&) = delete;

    // Unsubscribes.
    void Destroy();
    // Ignores texts that begin with "[" (our own lines) and unknown kinds;
    // otherwise logs "{0}\n{1}" with the text and the engine's stack trace.
    void HandleLog(std::string_view text, std::string_view stackTrace, engine::LogType kind);
    // The engine's log-handler operations; never installed (only HandleLog is fed).
    void LogFormat(engine::LogType kind, const void* context, std::string_view format, std::span<const LogArg> args);
    void LogException(const std::exception& exception, const void* context);

    // warning -> Warning, log -> Info, exception -> Exception, error and assert -> Error.
    static LogLevel MapKind(engine::LogType kind);

private:
    std::shared_ptr<Logger> logger_;
    int token_ = 0;
};

// The file appender and the "Engine" logger.
class EngineLogAdaptation {
public:
    static void Initialize();
    static void Destroy();
    // The current run's appender, or null.
    static std::shared_ptr<FileLogAppender> FileAppender();
};

}  // namespace Orvel::Logger

// The game code's loggers.
class Logs {
public:
    // Usable before Init; nothing is written until an appender exists.
    static Orvel::Logger::Logger* Common();
    // Null before Init. Destroy forgets the loggers in the registry but
    // these keep pointing at them.
    static Orvel::Logger::Logger* Game();
    static Orvel::Logger::Logger* Net();
    static void SetGame(std::shared_ptr<Orvel::Logger::Logger> logger);
    static void SetNet(std::shared_ptr<Orvel::Logger::Logger> logger);

    // The file appender and the "Engine" logger, then "Net" and "Game".
    static void Init();
    static void Destroy();
};
