#include "src/core/logger.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/failure.h"
#include "engine/core/kernel.h"
#include "engine/core/stacktrace.h"
#include "engine/core/type_name.h"
#include "engine/time/clock.h"
#include "engine/time/time.h"

namespace Orvel::Logger {
namespace {

void ResetLogging();

// The logger registry and the appender list, behind one lock.
struct Registry {
    using Key = std::pair<std::string, const ILogIdentifier*>;

    std::mutex mutex;
    std::shared_ptr<Logger> common;
    std::map<Key, std::shared_ptr<Logger>> loggers;
    std::vector<std::shared_ptr<ILogAppender>> appenders;
    // Handed to every new logger; nothing sets it.
    std::string userScriptRootPath;
};

Registry& Reg() {
    // Leaked on purpose: engine threads may log while statics are torn down.
    static Registry* r = [] {
        auto* reg = new Registry;
        reg->common = std::make_shared<Logger>("Common", LogLevel::Info, LogStackTraceMode::None, nullptr, nullptr,
                                               std::string_view{});
        reg->loggers[{"Common", nullptr}] = reg->common;
        engine::RegisterReset(ResetLogging);
        return reg;
    }();
    return *r;
}

// EngineLogAdaptation's statics. Changed on the main thread only.
struct Adaptation {
    std::shared_ptr<Logger> logger;
    std::shared_ptr<FileLogAppender> fileAppender;
    std::unique_ptr<EngineLogAdaptor> adaptor;
};

Adaptation& Adapt() {
    Reg();  // the reset is registered with the first use of any part
    static Adaptation* a = new Adaptation;
    return *a;
}

struct Facade {
    std::shared_ptr<Logger> game;
    std::shared_ptr<Logger> net;
};

Facade& TheFacade() {
    Reg();
    static Facade* f = new Facade;
    return *f;
}

// Logs::Destroy, then whatever a test left behind, and an empty registry
// with Common back at its first settings.
void ResetLogging() {
    EngineLogAdaptation::Destroy();
    Adaptation& a = Adapt();
    if (a.adaptor) a.adaptor->Destroy();
    if (a.fileAppender) a.fileAppender->Close();
    a.adaptor.reset();
    a.fileAppender.reset();
    a.logger.reset();
    TheFacade() = Facade{};

    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    r.loggers.clear();
    r.appenders.clear();
    r.userScriptRootPath.clear();
    r.common->SetLevel(LogLevel::Info);
    r.common->SetStackTraceMode(LogStackTraceMode::None);
    r.common->SetUserScriptRootPath({});
    r.loggers[{"Common", nullptr}] = r.common;
}

// The engine's feed into a logger; a free function so that the listener
// holds the logger, not the adaptor, and the trace skip stays the same.
[[gnu::noinline]] void HandleFor(Logger& logger, std::string_view text, std::string_view stackTrace,
                                 engine::LogType kind) {
    if (!text.empty() && text.front() == '[') return;
    if (static_cast<int>(kind) > static_cast<int>(engine::LogType::Exception)) return;
    const std::array<LogArg, 2> args{engine::text::detail::MakeArg(text), engine::text::detail::MakeArg(stackTrace)};
    logger.LogOut(EngineLogAdaptor::MapKind(kind), "{0}\n{1}", args);
    __asm__ __volatile__("");
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::None:
            return "None";
        case LogLevel::Exception:
            return "Exception";
        case LogLevel::Error:
            return "Error";
        case LogLevel::Assert:
            return "Assert";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Info:
            return "Info";
        case LogLevel::Debug:
            return "Debug";
        case LogLevel::Trace:
            return "Trace";
        case LogLevel::Max:
            return "Max";
    }
    return "None";
}

// ---- Logger ----

Logger::Logger(std::string name, LogLevel level, LogStackTraceMode mode,
               std::shared_ptr<const ILogIdentifier> identifier, Formatter formatter,
               std::string_view userScriptRootPath)
    : name_(std::move(name)),
      identifier_(std::move(identifier)),
      level_(level),
      mode_(mode),
      formatter_(formatter ? std::move(formatter) : Formatter(&LogManager::DefaultFormatter)) {
    SetUserScriptRootPath(userScriptRootPath);
}

std::string Logger::UserScriptRootPath() const {
    std::lock_guard lock(rootMutex_);
    return userScriptRootPath_;
}

void Logger::SetUserScriptRootPath(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::lock_guard lock(rootMutex_);
    userScriptRootPath_ = std::move(p);
}

[[gnu::noinline]] void Logger::Exception(const std::exception& exception) {
    if (Level() < LogLevel::Exception) return;
    const char* text = exception.what();
    LogOut(LogLevel::Exception, text ? text : "null", {});
    __asm__ __volatile__("");
}

[[gnu::noinline]] void Logger::LogOut(LogLevel level, std::string_view format, std::span<const LogArg> args) {
    if (Level() < level) return;
    std::shared_ptr<ILogAppender> appender = LogManager::AppenderAt(0);
    if (!appender) return;
    const std::string message = formatter_(name_, identifier_.get(), format, args);
    std::string stackTrace;
    if (level < LogLevel::Warning || StackTraceMode() != LogStackTraceMode::None) stackTrace = GenerateStackTrace();
    for (std::size_t i = 1; appender; ++i) {
        appender->Append(level, message, stackTrace);
        appender = LogManager::AppenderAt(i);
    }
}

[[gnu::noinline]] std::string Logger::GenerateStackTrace() const {
    const LogStackTraceMode mode = StackTraceMode();
    // This function, LogOut and the public operation; in mode All only this one.
    const std::vector<engine::StackFrame> frames = engine::CaptureStackTrace(mode == LogStackTraceMode::All ? 1 : 3);
    const std::string root = UserScriptRootPath();
    std::string out;
    for (const engine::StackFrame& frame : frames) {
        std::string file = frame.file;
        for (char& c : file)
            if (c == '\\') c = '/';
        if (mode == LogStackTraceMode::Script &&
            (file.empty() || (!root.empty() && file.find(root) == std::string::npos)))
            continue;
        std::size_t at = file.find(root);
        if (at != std::string::npos) {
            file.erase(0, at + root.size());
            std::size_t slashes = file.find_first_not_of('/');
            file.erase(0, slashes == std::string::npos ? file.size() : slashes);
        }
        out += frame.function;
        out += " (";
        out += file;
        out += ':';
        out += std::to_string(frame.line);
        out += ")\n";
    }
    return out;
}

// ---- LogManager ----

Logger* LogManager::Common() { return Reg().common.get(); }

std::shared_ptr<Logger> LogManager::CreateLogger(const std::string& name, LogLevel level, LogStackTraceMode mode,
                                                 std::shared_ptr<const ILogIdentifier> identifier,
                                                 Formatter formatter) {
    Registry& r = Reg();
    std::shared_ptr<Logger> existing;
    {
        std::lock_guard lock(r.mutex);
        Registry::Key key{name, identifier.get()};
        auto it = r.loggers.find(key);
        if (it == r.loggers.end()) {
            auto logger = std::make_shared<Logger>(name, level, mode, std::move(identifier), std::move(formatter),
                                                   r.userScriptRootPath);
            r.loggers.emplace(std::move(key), logger);
            return logger;
        }
        existing = it->second;
    }
    // Outside the lock: logging reads the appender list.
    r.common->Error("Logger:\"{0}/{1}\" already existed.", name, identifier ? identifier->Name() : std::string());
    return existing;
}

std::shared_ptr<Logger> LogManager::GetLogger(const std::string& name, const ILogIdentifier* identifier) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find({name, identifier});
    return it == r.loggers.end() ? nullptr : it->second;
}

void LogManager::RemoveLogger(const Logger* logger) {
    if (!logger) return;
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    auto it = r.loggers.find({logger->Name(), logger->Identifier()});
    if (it != r.loggers.end() && it->second.get() == logger) r.loggers.erase(it);
}

void LogManager::RemoveLogger(const std::string& name, const ILogIdentifier* identifier) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    r.loggers.erase({name, identifier});
}

void LogManager::RegisterAppender(std::shared_ptr<ILogAppender> appender) {
    if (!appender) throw engine::Failure("Value cannot be null. (Parameter 'appender')");
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    for (auto& a : r.appenders) {
        if (a != appender) continue;
        const ILogAppender& object = *appender;
        throw engine::Failure("Appender " + engine::TypeName(typeid(object)) + " already registered.");
    }
    r.appenders.push_back(std::move(appender));
}

void LogManager::UnregisterAppender(const std::shared_ptr<ILogAppender>& appender) {
    if (!appender) throw engine::Failure("Value cannot be null. (Parameter 'appender')");
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    for (auto it = r.appenders.begin(); it != r.appenders.end(); ++it) {
        if (*it == appender) {
            r.appenders.erase(it);
            return;
        }
    }
}

std::vector<std::shared_ptr<ILogAppender>> LogManager::Appenders() {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.appenders;
}

std::shared_ptr<ILogAppender> LogManager::AppenderAt(std::size_t index) {
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    return index < r.appenders.size() ? r.appenders[index] : nullptr;
}

std::string LogManager::DefaultFormatter(std::string_view module, const ILogIdentifier* identifier,
                                         std::string_view format, std::span<const LogArg> args) {
    std::string filled;
    if (!engine::text::detail::TryFormatArgs(engine::text::Culture::Invariant(), format, args, filled))
        filled.assign(format);
    std::string out = "[";
    if (identifier) out += identifier->Name();
    out += ':';
    out += module;
    out += "] ";
    out += filled;
    return out;
}

// ---- FileLogAppender ----

FileLogAppender::FileLogAppender(const std::string& directory, const std::string& fileName)
    : mainThreadId_(std::this_thread::get_id()), path_(directory + "/" + fileName) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
    // "x": created here or not at all, so a run never takes over another's
    // file; "e": close-on-exec, so spawned helpers (addr2line) do not inherit it.
    for (int n = 0; n < 1000; ++n) {
        path_ = directory + "/" + (n == 0 ? fileName : stem + "_" + std::to_string(n) + extension);
        writer_ = std::fopen(path_.c_str(), "wbxe");
        if (writer_ || errno != EEXIST) break;
    }
    if (!writer_) engine::LogWarning("FileLogAppender: cannot open " + path_);
}

FileLogAppender::~FileLogAppender() { Close(); }

void FileLogAppender::Append(LogLevel level, const std::string& message, const std::string& stackTrace) {
    std::string line;
    if (std::this_thread::get_id() == mainThreadId_) {
        line = engine::text::Format("({0:HH:mm:ss.fff}|{1}|{2:f3}) [{3}]{4}\n{5}\n", engine::Clock::LocalNow(),
                                    engine::Time::frameCount(), engine::Time::time(), LogLevelName(level), message,
                                    stackTrace);
    } else {
        line = engine::text::Format("({0:HH:mm:ss.fff}) [{1}]{2}\n{3}\n", engine::Clock::LocalNow(),
                                    LogLevelName(level), message, stackTrace);
    }
    std::lock_guard lock(lock_);
    if (!writer_) return;
    std::fwrite(line.data(), 1, line.size(), writer_);
    std::fflush(writer_);
}

void FileLogAppender::Close() {
    std::lock_guard lock(lock_);
    if (!writer_) return;
    std::fclose(writer_);
    writer_ = nullptr;
}

// ---- EngineLogAdaptor ----

EngineLogAdaptor::EngineLogAdaptor(std::shared_ptr<Logger> logger) : logger_(std::move(logger)) {
    token_ = engine::AddLogListener(
        [logger = logger_](const engine::LogMessage& m) { HandleFor(*logger, m.text, m.stackTrace, m.type); });
}

EngineLogAdaptor::~EngineLogAdaptor() { Destroy(); }

void EngineLogAdaptor::Destroy() {
    if (token_ == 0) return;
    engine::RemoveLogListener(token_);
    token_ = 0;
}

void EngineLogAdaptor::HandleLog(std::string_view text, std::string_view stackTrace, engine::LogType kind) {
    HandleFor(*logger_, text, stackTrace, kind);
}

void EngineLogAdaptor::LogFormat(engine::LogType kind, const void* /*context*/, std::string_view format,
                                 std::span<const LogArg> args) {
    if (static_cast<int>(kind) > static_cast<int>(engine::LogType::Exception)) return;
    logger_->LogOut(MapKind(kind), format, args);
}

void EngineLogAdaptor::LogException(const std::exception& exception, const void* /*context*/) {
    logger_->Exception(exception);
}

LogLevel EngineLogAdaptor::MapKind(engine::LogType kind) {
    switch (kind) {
        case engine::LogType::Warning:
            return LogLevel::Warning;
        case engine::LogType::Log:
            return LogLevel::Info;
        case engine::LogType::Exception:
            return LogLevel::Exception;
        case engine::LogType::Error:
        case engine::LogType::Assert:
            return LogLevel::Error;
    }
    return LogLevel::Error;
}

// ---- EngineLogAdaptation ----

void EngineLogAdaptation::Initialize() {
    if (LogManager::GetLogger("Engine")) return;
    engine::LogInfo("EngineLogAdaptation.Init");
    const std::string directory = engine::Application::persistentDataPath() + "/Logs";
    const std::string fileName = engine::text::Format("{0:yyyy.MM.dd_HH.mm.ss}", engine::Clock::LocalNow()) + ".log";
    Adaptation& a = Adapt();
    a.fileAppender = std::make_shared<FileLogAppender>(directory, fileName);
    LogManager::RegisterAppender(a.fileAppender);
    a.logger = LogManager::CreateLogger("Engine", LogLevel::Info, LogStackTraceMode::None);
    a.adaptor = std::make_unique<EngineLogAdaptor>(a.logger);
}

void EngineLogAdaptation::Destroy() {
    if (!LogManager::GetLogger("Engine")) return;
    Adaptation& a = Adapt();
    if (a.fileAppender) {
        a.fileAppender->Close();
        LogManager::UnregisterAppender(a.fileAppender);
    }
    LogManager::RemoveLogger("Engine");
    if (a.adaptor) a.adaptor->Destroy();
    a.adaptor.reset();
    a.fileAppender.reset();
    a.logger.reset();
}

std::shared_ptr<FileLogAppender> EngineLogAdaptation::FileAppender() { return Adapt().fileAppender; }

}  // namespace Orvel::Logger

// ---- Logs ----

using Orvel::Logger::LogLevel;
using Orvel::Logger::LogManager;
using Orvel::Logger::LogStackTraceMode;

Orvel::Logger::Logger* Logs::Common() { return LogManager::Common(); }
Orvel::Logger::Logger* Logs::Game() { return Orvel::Logger::TheFacade().game.get(); }
Orvel::Logger::Logger* Logs::Net() { return Orvel::Logger::TheFacade().net.get(); }
void Logs::SetGame(std::shared_ptr<Orvel::Logger::Logger> logger) {
    Orvel::Logger::TheFacade().game = std::move(logger);
}
void Logs::SetNet(std::shared_ptr<Orvel::Logger::Logger> logger) { Orvel::Logger::TheFacade().net = std::move(logger); }

void Logs::Init() {
    Orvel::Logger::EngineLogAdaptation::Initialize();
    SetNet(LogManager::CreateLogger("Net", LogLevel::Info, LogStackTraceMode::None));
    SetGame(LogManager::CreateLogger("Game", LogLevel::Info, LogStackTraceMode::None));
}

void Logs::Destroy() {
    Orvel::Logger::EngineLogAdaptation::Destroy();
    LogManager::RemoveLogger("Net");
    LogManager::RemoveLogger("Game");
}
