// Logging: the lines that land in the run's log file.
#include "src/core/logger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/failure.h"
#include "engine/core/stacktrace.h"
#include "engine/log/log.h"
#include "tests/support/world.h"

namespace {

using namespace Orvel::Logger;
using shelftest::World;

// 2026-03-10 04:05:06 UTC is 12:05:06 in Shanghai (+8, no DST).
World::Options Pinned() { return {.utcMs = World::UtcMs(2026, 3, 10, 4, 5, 6), .zone = "Asia/Shanghai"}; }

// Binary mode keeps the line breaks exactly as written; a file that can't be opened reads as an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Empty text can mean either that there is no file appender or that its file has nothing in it
// yet.
std::string LogText() {
    auto appender = EngineLogAdaptation::FileAppender();
    return appender ? ReadAll(appender->FilePath()) : std::string();
}

// The error_code overload turns a missing folder into an empty list instead of an exception, and
// sorting is needed because directory order is unspecified.
std::vector<std::string> LogFiles(const World& w) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(w.dataDir() + "/Logs", ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Blank lines are kept as empty strings, but the last line break adds no extra entry: "a\n\n"
// gives "a" and "".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string l; std::getline(ss, l);) lines.push_back(l);
    return lines;
}

// This file as the stack trace names it: the empty root path only takes the
// leading "/" off.
std::string ThisFile() {
    std::string f = __FILE__;
    return f.substr(f.find_first_not_of('/'));
}

struct Recorded {
    LogLevel level;
    std::string message;
    std::string stackTrace;
};

// Records what a logger hands to its appenders, before the file's time, frame and level prefix is
// put on, so tests can check message and trace separately.
class MemoryAppender : public ILogAppender {
public:
    void Append(LogLevel level, const std::string& message, const std::string& stackTrace) override {
        got.push_back({level, message, stackTrace});
    }
    std::vector<Recorded> got;
};

TEST(Logger, InfoBeforeInitWritesNothingAndMainThreadLineAfter) {
    World w(Pinned());
    // Game and Net stay null until Init, while Common can be called before it.
    EXPECT_EQ(Logs::Game(), nullptr);
    EXPECT_EQ(Logs::Net(), nullptr);
    Logs::Common()->Info("before init {0}", 1);
    EXPECT_TRUE(LogManager::Appenders().empty());

    Logs::Init();
    ASSERT_NE(Logs::Game(), nullptr);
    // Init opens the file but puts nothing in it, and the line logged earlier is not replayed.
    EXPECT_EQ(LogText(), "");
    w.Step(3, 0.25);  // frame 3, game time 0.75 s, the clock 750 ms on
    Logs::Common()->Info("Gold {0} of {1:f1}, {2}", 35, 40.0, "ok");
    Logs::Game()->Warning("careful");
    EXPECT_EQ(LogText(),
              "(12:05:06.750|3|0.750) [Info][:Common] Gold 35 of 40.0, ok\n\n"
              "(12:05:06.750|3|0.750) [Warning][:Game] careful\n\n");
}

TEST(Logger, OtherThreadLineUsesTheShortFormat) {
    World w(Pinned());
    Logs::Init();
    w.Step(2, 0.5);
    // The short format leaves out frame and game time. Two steps of 0.5 s still move the clock
    // from 12:05:06 to 12:05:07.
    std::thread worker([] { Logs::Net()->Info("from {0}", "worker"); });
    // The join makes sure the line has been written before the file is read.
    worker.join();
    EXPECT_EQ(LogText(), "(12:05:07.000) [Info][:Net] from worker\n\n");
}

TEST(Logger, ErrorLineCarriesTheCallersStackTrace) {
    World w(Pinned());
    Logs::Init();
    // Must stay directly above the Error call, since the trace is compared with this exact line
    // number.
    const int line = __LINE__ + 1;
    Logs::Common()->Error("bad price {0}", 7);
    std::string text = LogText();
    std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], "(12:05:06.000|0|0.000) [Error][:Common] bad price 7");
    // The first frame is the test body itself, so the logger's own frames must have been left out
    // of the trace.
    EXPECT_EQ(lines[1], "(anonymous namespace)::Logger_ErrorLineCarriesTheCallersStackTrace_Test::TestBody (" +
                            ThisFile() + ":" + std::to_string(line) + ")");
    EXPECT_EQ(text.substr(text.size() - 3), ")\n\n");  // the trace's last line break, then the line's
}

TEST(Logger, ScriptModeKeepsFramesUnderTheRootPath) {
    World w(Pinned());
    Logs::Init();
    // In Script mode even an Info line gets a trace, cut down to the frames whose source lies
    // under the root path.
    auto logger = LogManager::CreateLogger("Script", LogLevel::Info, LogStackTraceMode::Script);
    std::string root = __FILE__;
    // With the folder as root the frame prints as plain "logger_test.cpp", and frames from sources
    // elsewhere, such as the test framework, drop out.
    root.erase(root.rfind('/'));  // this file's folder
    logger->SetUserScriptRootPath(root);
    const int line = __LINE__ + 1;
    logger->Info("hello");
    EXPECT_EQ(LogText(),
              "(12:05:06.000|0|0.000) [Info][:Script] hello\n"
              "(anonymous namespace)::Logger_ScriptModeKeepsFramesUnderTheRootPath_Test::TestBody "
              "(logger_test.cpp:" +
                  std::to_string(line) + ")\n\n");
}

TEST(Logger, EngineMessagesLandOnTheEngineLogger) {
    World w(Pinned());
    Logs::Init();
    // A message that opens with a bracketed tag is not written again, even though no logger named
    // Other was created here.
    engine::LogInfo("[Other] already one of ours");
    EXPECT_EQ(LogText(), "");

    struct Case {
        engine::LogType kind;
        const char* level;
    };
    const Case cases[] = {
        {engine::LogType::Log, "Info"},
        {engine::LogType::Warning, "Warning"},
    };
    std::string expected;
    for (const Case& c : cases) {
        // The text is not treated as a format, so {0} survives, and the engine's trace becomes
        // part of the message after a line break.
        engine::Log(c.kind, "disk {0} low", "engine trace");
        expected += std::string("(12:05:06.000|0|0.000) [") + c.level + "][:Engine] disk {0} low\nengine trace\n\n";
    }
    EXPECT_EQ(LogText(), expected);

    // The severe kinds carry our own trace after the engine's.
    const Case severe[] = {
        {engine::LogType::Error, "Error"},
        {engine::LogType::Assert, "Error"},
        {engine::LogType::Exception, "Exception"},
    };
    // The trace differs from run to run, so only the start of each entry is compared exactly.
    for (const Case& c : severe) {
        std::string before = LogText();
        engine::Log(c.kind, "boom");
        // Cutting off the earlier text leaves just what this one message added.
        std::string added = LogText().substr(before.size());
        EXPECT_EQ(added.rfind(std::string("(12:05:06.000|0|0.000) [") + c.level + "][:Engine] boom\n\n", 0), 0u)
            << added;
        // The head alone splits into two lines, the message and a blank one, so a third line
        // proves that a trace follows.
        EXPECT_GT(Lines(added).size(), 2u) << added;
    }
    // Assert has no log level of its own and shares Error.
    EXPECT_EQ(EngineLogAdaptor::MapKind(engine::LogType::Assert), LogLevel::Error);

    // From a worker thread: the short format.
    std::string before = LogText();
    std::thread worker([] { engine::LogWarning("from a worker"); });
    worker.join();
    // Three breaks: one joins the message to its empty engine trace, and the usual two end the
    // entry.
    EXPECT_EQ(LogText().substr(before.size()), "(12:05:06.000) [Warning][:Engine] from a worker\n\n\n");

    // Destroy unsubscribes: nothing more reaches a file.
    Logs::Destroy();
    engine::LogWarning("after destroy");
    EXPECT_EQ(LogManager::GetLogger("Engine"), nullptr);
    EXPECT_TRUE(LogManager::Appenders().empty());
}

TEST(Logger, DuplicateCreateLoggerReportsOnCommonAndKeepsTheFirst) {
    World w(Pinned());
    Logs::Init();
    // Asks for another level and trace mode on purpose, to show that the existing logger keeps its
    // Info and None.
    auto again = LogManager::CreateLogger("Common", LogLevel::Trace, LogStackTraceMode::All);
    EXPECT_EQ(again.get(), Logs::Common());
    EXPECT_EQ(Logs::Common()->Level(), LogLevel::Info);
    EXPECT_EQ(Logs::Common()->StackTraceMode(), LogStackTraceMode::None);
    std::vector<std::string> lines = Lines(LogText());
    ASSERT_FALSE(lines.empty());
    // The key prints as name, slash, identifier, and the part after the slash is empty because
    // Common has no identifier. Only the first line is compared, as trace lines follow an error.
    EXPECT_EQ(lines[0], "(12:05:06.000|0|0.000) [Error][:Common] Logger:\"Common/\" already existed.");
}

TEST(Logger, InitTwiceKeepsOneFileAndReportsNetAndGame) {
    World w(Pinned());
    Logs::Init();
    // Holding the pointer keeps the first logger alive, so a replacement could not turn up at the
    // same address and pass the comparison.
    auto engineLogger = LogManager::GetLogger("Engine");
    Orvel::Logger::Logger* game = Logs::Game();
    // 1/64 is exact in binary, so 64 steps add up to exactly one second and the log shows 1.000.
    w.Step(64, 1.0 / 64);  // a second on: a new file would get a new name
    Logs::Init();
    // Engine is not created a second time, which is also why it is missing from the errors
    // expected below.
    EXPECT_EQ(LogManager::GetLogger("Engine"), engineLogger);
    EXPECT_EQ(Logs::Game(), game);
    EXPECT_EQ(LogFiles(w), std::vector<std::string>{"2026.03.10_12.05.06.log"});
    EXPECT_EQ(LogManager::Appenders().size(), 1u);
    // Each error also brings trace lines into the file, so the entries are picked out by their
    // level tag.
    std::vector<std::string> errors;
    for (auto& l : Lines(LogText()))
        if (l.find("[Error]") != std::string::npos) errors.push_back(l);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "(12:05:07.000|64|1.000) [Error][:Common] Logger:\"Net/\" already existed.",
                          "(12:05:07.000|64|1.000) [Error][:Common] Logger:\"Game/\" already existed.",
                      }));

    // After Destroy a line goes nowhere; Init again opens a new file.
    std::string path = EngineLogAdaptation::FileAppender()->FilePath();
    Logs::Destroy();
    EXPECT_EQ(Logs::Game(), game);  // still set, no longer registered
    EXPECT_EQ(LogManager::GetLogger("Game"), nullptr);
    // Compares the whole file before and after the dropped line, through the path taken while the
    // appender was still registered.
    std::string closed = ReadAll(path);
    Logs::Common()->Error("dropped");
    EXPECT_EQ(ReadAll(path), closed);
    // The clock still stands at 12:05:07, one second past the first file, so the new file gets its
    // own name without a suffix.
    Logs::Init();
    EXPECT_EQ(LogFiles(w), (std::vector<std::string>{"2026.03.10_12.05.06.log", "2026.03.10_12.05.07.log"}));
}

TEST(Logger, RunsOfTheSameSecondKeepTheirOwnFilesAndLinesAfterCloseAreDropped) {
    World w(Pinned());
    std::string dir = w.dataDir() + "/Logs";
    // Init has not run yet, so the folder has to exist before the older files can be placed in it.
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // Init looks for a free name. With the plain name and _1 taken, the new run gets _2.
    std::ofstream(dir + "/2026.03.10_12.05.06.log") << "an older run\n";
    std::ofstream(dir + "/2026.03.10_12.05.06_1.log") << "another\n";
    Logs::Init();
    Logs::Common()->Info("fresh");
    // LogText follows the current appender, so it reads the _2 file and not the older runs.
    EXPECT_EQ(LogText(), "(12:05:06.000|0|0.000) [Info][:Common] fresh\n\n");
    EXPECT_EQ(LogFiles(w), (std::vector<std::string>{"2026.03.10_12.05.06.log", "2026.03.10_12.05.06_1.log",
                                                     "2026.03.10_12.05.06_2.log"}));
    EXPECT_EQ(ReadAll(dir + "/2026.03.10_12.05.06.log"), "an older run\n");
    EXPECT_EQ(ReadAll(dir + "/2026.03.10_12.05.06_1.log"), "another\n");

    auto appender = EngineLogAdaptation::FileAppender();
    appender->Close();
    // Calls the appender directly, so it is the closed appender that drops the line and not a
    // logger's level.
    appender->Append(LogLevel::Info, "late", "");
    EXPECT_EQ(ReadAll(appender->FilePath()), "(12:05:06.000|0|0.000) [Info][:Common] fresh\n\n");
}

TEST(Logger, AppenderRegistrationErrorsAndOrder) {
    World w(Pinned());
    auto first = std::make_shared<MemoryAppender>();
    auto second = std::make_shared<MemoryAppender>();
    LogManager::RegisterAppender(first);
    LogManager::RegisterAppender(second);
    try {
        LogManager::RegisterAppender(first);
        ADD_FAILURE() << "no error for a second registration";
    } catch (const engine::Failure& e) {
        // The message names the concrete class of the appender, including its namespace.
        EXPECT_STREQ(e.what(), "Appender (anonymous namespace)::MemoryAppender already registered.");
    }
    // The unary plus turns both lambdas into the same function pointer type, which the braced list
    // needs to deduce one element type.
    for (auto call :
         {+[] { LogManager::RegisterAppender(nullptr); }, +[] { LogManager::UnregisterAppender(nullptr); }}) {
        try {
            call();
            ADD_FAILURE() << "no error for a null appender";
        } catch (const engine::Failure& e) {
            // Looks only for the quoted parameter name, so the rest of the wording is free to
            // change.
            EXPECT_NE(std::string(e.what()).find("'appender'"), std::string::npos) << e.what();
        }
    }
    // The three refused calls left the list as it was, with each appender in it once.
    EXPECT_EQ(LogManager::Appenders().size(), 2u);

    Logs::Common()->Warning("to both {0}", true);
    Logs::Common()->Info("{0}", "also");
    auto quiet = LogManager::CreateLogger("Quiet", LogLevel::Warning);
    // Info lies below this logger's Warning threshold, so neither appender receives it.
    quiet->Info("above its level");
    LogManager::UnregisterAppender(first);
    Logs::Common()->Info("second only");
    // First has the warning and "also"; second has those two and the line logged after first was
    // taken out, which makes three.
    ASSERT_EQ(first->got.size(), 2u);
    EXPECT_EQ(first->got[0].level, LogLevel::Warning);
    // The bool argument is written as "True", with a capital.
    EXPECT_EQ(first->got[0].message, "[:Common] to both True");
    EXPECT_EQ(first->got[0].stackTrace, "");
    EXPECT_EQ(first->got[1].message, "[:Common] also");
    ASSERT_EQ(second->got.size(), 3u);
    EXPECT_EQ(second->got[2].message, "[:Common] second only");
}

TEST(Logger, IdentifierAndFormatterShapeTheMessage) {
    World w(Pinned());
    auto sink = std::make_shared<MemoryAppender>();
    LogManager::RegisterAppender(sink);
    struct Player : ILogIdentifier {
        std::string Name() const override { return "p7"; }
    };
    auto id = std::make_shared<Player>();
    // The identifier's name goes in front of the colon in the tag, so lines read "[p7:Bag]" where
    // a logger without one would write "[:Bag]".
    auto tagged = LogManager::CreateLogger("Bag", LogLevel::Info, LogStackTraceMode::None, id);
    EXPECT_NE(tagged.get(), LogManager::GetLogger("Bag").get());  // another key than (Bag, none)
    EXPECT_EQ(LogManager::GetLogger("Bag", id.get()), tagged);
    tagged->Info("n={0}", 3);
    LogManager::CreateLogger("Bag", LogLevel::Info, LogStackTraceMode::None, id);  // reported on Common
    auto custom = LogManager::CreateLogger(
        "Raw", LogLevel::Info, LogStackTraceMode::None, nullptr,
        [](std::string_view module, const ILogIdentifier*, std::string_view format, std::span<const LogArg> args) {
            // A custom formatter builds the whole message, so there is no "[:Raw]" tag, and it
            // receives the format with {0} still unfilled.
            return std::string(module) + "|" + std::string(format) + "|" + std::to_string(args.size());
        });
    custom->Info("x {0}", 1);
    // Ends the registration only; the shared pointer held by the test keeps the logger object
    // itself alive.
    LogManager::RemoveLogger(tagged.get());
    EXPECT_EQ(LogManager::GetLogger("Bag", id.get()), nullptr);

    ASSERT_EQ(sink->got.size(), 3u);
    EXPECT_EQ(sink->got[0].message, "[p7:Bag] n=3");
    EXPECT_EQ(sink->got[1].message, "[:Common] Logger:\"Bag/p7\" already existed.");
    // The duplicate report is an error, so it carries a trace although both Bag loggers were
    // created with mode None.
    EXPECT_NE(sink->got[1].stackTrace, "");
    EXPECT_EQ(sink->got[2].message, "Raw|x {0}|1");
}

TEST(Logger, BadFormatIsWrittenUnchangedWithoutEngineNoise) {
    World w(Pinned());
    Logs::Init();
    // Emptied after Init so that the last check covers only what the calls below cause.
    w.ClearLogs();
    Logs::Common()->Info("a {b} {0");
    // There is no argument for {1}, so the whole text stays as it is and even {0} is not filled
    // in.
    Logs::Common()->Info("{0} and {1}", 1);
    // The text of an exception object is not read as a format, so {x} passes through. The string
    // overload below is formatted, which turns doubled braces into single ones.
    Logs::Common()->Exception(std::runtime_error("oops {x}"));
    Logs::Common()->Exception("plain {{braces}}");
    std::vector<std::string> lines = Lines(LogText());
    std::vector<std::string> heads;
    // Trace lines can start with "(anonymous namespace)", so a bracket alone would not tell an
    // entry's head from a frame.
    for (auto& l : lines)
        if (l.rfind("(12:", 0) == 0) heads.push_back(l);
    EXPECT_EQ(heads, (std::vector<std::string>{
                         "(12:05:06.000|0|0.000) [Info][:Common] a {b} {0",
                         "(12:05:06.000|0|0.000) [Info][:Common] {0} and {1}",
                         "(12:05:06.000|0|0.000) [Exception][:Common] oops {x}",
                         "(12:05:06.000|0|0.000) [Exception][:Common] plain {braces}",
                     }));
    EXPECT_TRUE(w.logs().empty()) << w.logs().front().text;
}

TEST(Logger, AdaptorOperationsMapTheEngineKinds) {
    World w(Pinned());
    auto sink = std::make_shared<MemoryAppender>();
    LogManager::RegisterAppender(sink);
    auto logger = LogManager::CreateLogger("Feed");
    EngineLogAdaptor adaptor(logger);
    adaptor.HandleLog("[Feed] ours", "", engine::LogType::Error);
    // A kind the adaptor has no level for yields no entry at all, here and in LogFormat below.
    adaptor.HandleLog("odd kind", "", static_cast<engine::LogType>(5));
    adaptor.HandleLog("{0} stays", "trace", engine::LogType::Log);
    const std::array<LogArg, 1> args{engine::text::detail::MakeArg(2)};
    // Unlike HandleLog, LogFormat does fill in placeholders, so "w{0}" with 2 becomes "w2".
    adaptor.LogFormat(engine::LogType::Warning, nullptr, "w{0}", args);
    adaptor.LogFormat(static_cast<engine::LogType>(7), nullptr, "dropped", {});
    adaptor.LogException(std::runtime_error("thrown"), nullptr);
    adaptor.Destroy();
    // Would add a fourth entry if Destroy had left the adaptor listening to engine messages.
    engine::LogWarning("not fed any more");

    // Of the six calls before Destroy, the tagged message and the two unknown kinds are dropped,
    // which leaves three.
    ASSERT_EQ(sink->got.size(), 3u);
    EXPECT_EQ(sink->got[0].level, LogLevel::Info);
    EXPECT_EQ(sink->got[0].message, "[:Feed] {0} stays\ntrace");
    EXPECT_EQ(sink->got[1].level, LogLevel::Warning);
    EXPECT_EQ(sink->got[1].message, "[:Feed] w2");
    EXPECT_EQ(sink->got[2].level, LogLevel::Exception);
    EXPECT_EQ(sink->got[2].message, "[:Feed] thrown");
    EXPECT_NE(sink->got[2].stackTrace, "");
}

TEST(StackTrace, StartsAtTheCallerAndRepeatsFromTheCache) {
    // Must stay directly above the first capture, and the second capture must follow on the next
    // line, because both line numbers are checked.
    const int line = __LINE__ + 1;
    std::vector<engine::StackFrame> first = engine::CaptureStackTrace(0);
    std::vector<engine::StackFrame> again = engine::CaptureStackTrace(0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].function,
              "(anonymous namespace)::StackTrace_StartsAtTheCallerAndRepeatsFromTheCache_Test::TestBody");
    EXPECT_EQ(first[0].file, __FILE__);
    EXPECT_EQ(first[0].line, line);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again[0].line, line + 1);
    // Frame 0 differs by one line and is checked above; from frame 1 outwards both captures share
    // the same callers.
    for (std::size_t i = 1; i < first.size(); ++i) EXPECT_EQ(again[i].function, first[i].function) << i;
    std::vector<engine::StackFrame> skipped = engine::CaptureStackTrace(1);
    // Skipping one frame drops the test body, so the trace is one shorter and starts with what was
    // frame 1.
    ASSERT_EQ(skipped.size(), first.size() - 1);
    EXPECT_EQ(skipped[0].function, first[1].function);
}

}  // namespace
