/*
 * Wraps text in rich-text tags and passes it to the engine's info log. The logging methods test
 * the shared switch first, build their text through Message, and hand it to Write, the one place
 * that reaches the engine. The stopwatch and the line counter are plain static state without a
 * lock, so calls from several threads would race.
 */
#include "src/core/mdebug.h"

#include "engine/core/kernel.h"
#include "engine/json/json.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"

bool MDebug::enable = false;
MDebug::Stopwatch MDebug::ms_stpwth;
int MDebug::_index = 0;

namespace {

// The comma expression is there for its side effect: initialising this constant registers the
// callback, and true is merely the value left to store.
const bool kResetRegistered = (engine::RegisterReset([] {
                                   MDebug::enable = false;
                                   MDebug::ms_stpwth = {};
                                   MDebug::_index = 0;
                               }),
                               true);

const char* ColorName(MDebug::Color color) {
    switch (color) {
        case MDebug::Color::green:
            return "green";
        case MDebug::Color::black:
            return "black";
        case MDebug::Color::blue:
            return "blue";
        case MDebug::Color::cyan:
            return "cyan";
        case MDebug::Color::white:
            return "white";
        case MDebug::Color::yellow:
            return "yellow";
        case MDebug::Color::red:
            return "red";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "green";
}

}  // namespace

void MDebug::WatchRStart() {
    ms_stpwth.startedMs = engine::Clock::UptimeMs();
    ms_stpwth.elapsedMs = 0;
    ms_stpwth.running = true;
}

// A second call without a new start returns the stored figure: started at 5000 and stopped at
// 5120, both calls give 120.
int64_t MDebug::WatchEnd() {
    if (ms_stpwth.running) {
        ms_stpwth.elapsedMs = engine::Clock::UptimeMs() - ms_stpwth.startedMs;
        ms_stpwth.running = false;
    }
    return ms_stpwth.elapsedMs;
}

std::string MDebug::Message(const std::string& message, Color color, bool bold, bool italic) {
    std::string text = std::string("<color=") + ColorName(color) + ">" + message + "</color>";
    if (bold) text = "<b>" + text + "</b>";
    if (italic) text = "<i>" + text + "</i>";
    return text;
}

std::string MDebug::Title(const std::string& title, int level, Color color) {
    // Level 3 gives six blanks and ten "=" on each side; from level 8 on the rule is empty.
    const std::string rule = Character(16 - level * 2);
    return Message(Space(level * 2) + rule + title + rule, color);
}

// The clamp must come before the cast, because a negative int turned into size_t is a huge length
// and the string constructor would throw.
std::string MDebug::Space(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

std::string MDebug::Character(int n, char /*c*/) { return std::string(static_cast<size_t>(n > 0 ? n : 0), '='); }

void MDebug::Log(const std::string& message, Color color) {
    if (enable) Write(Message(message, color));
}

void MDebug::LogBold(const std::string& message, Color color) {
    if (enable) Write(Message(message, color, true));
}

void MDebug::LogItalic(const std::string& message, Color color) {
    if (enable) Write(Message(message, color, false, true));
}

void MDebug::LogBoldItalic(const std::string& message, Color color) {
    if (enable) Write(Message(message, color, true, true));
}

void MDebug::LogOne(const std::string& message, Color color) {
    // The counter advances only while the switch is on, since the increment sits behind the test.
    if (enable) Write(Message(std::to_string(_index++) + "  " + message, color));
}

void MDebug::LogError(const std::string& /*message*/) {}

void MDebug::LogWarning(const std::string& /*message*/) {}

void MDebug::LogTitle(const std::string& /*title*/, int /*level*/, Color /*color*/) {}

void MDebug::Write(const std::string& text) { engine::LogInfo(text); }

std::string MDebug::JsonText(const nlohmann::ordered_json& value) { return engine::json::Dump(value); }

std::string MDebug::ObjectText(const std::string& typeName, const nlohmann::ordered_json& fields) {
    std::string text = Message(typeName, Color::green, true);
    // A value whose JSON form is not an object has no fields to walk, so it is dumped whole under
    // the type name.
    if (!fields.is_object()) return text + "\n    " + JsonText(fields);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const auto& v = it.value();
        // Text values are taken out directly because a JSON dump would add quotes and escapes.
        text += "\n    " + Message(it.key(), Color::green, true) + " : " +
                (v.is_string() ? v.get<std::string>() : JsonText(v));
    }
    return text;
}
