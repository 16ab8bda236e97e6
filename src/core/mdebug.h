// MDebug: a developer's dump aid that writes coloured, bold or italic rich
// text to the engine log, with a stopwatch and dumps of lists and objects.
// It writes only while its switch `enable` is on, and the game never turns
// it on: flip it by hand while chasing a problem.
//
//   MDebug::enable = true;
//   MDebug::WatchRStart();
//   MDebug::LogList(levels);               // "int List" title, "0==>3", ..., "End"
//   MDebug::Log("took " + std::to_string(MDebug::WatchEnd()) + " ms", MDebug::Color::yellow);
//
// Values are written as their text when they are texts or integers and as
// JSON otherwise (any type nlohmann::json converts); an object's fields are
// the members of its JSON form. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/type_name.h"

class MDebug {
public:
    enum class Color { green = 0, black = 1, blue = 2, cyan = 3, white = 4, yellow = 5, red = 6 };

    MDebug() = delete;

    static bool enable;
    // Device uptime in ms when the stopwatch was started, and the elapsed
    // ms when it was stopped.
    struct Stopwatch {
        int64_t startedMs = 0;
        int64_t elapsedMs = 0;
        bool running = false;
    };
    static Stopwatch ms_stpwth;
    static int _index;

    static void WatchRStart();
    // Stops the stopwatch; the milliseconds since WatchRStart.
    static int64_t WatchEnd();

    // "<color=green>message</color>", inside "<b>...</b>" when bold and then
    // inside "<i>...</i>" when italic.
    static std::string Message(const std::string& message, Color color = Color::green, bool bold = false,
                               bool italic = false);
    // The title between two runs of 16 - 2 x level "=", after 2 x level blanks.
    static std::string Title(const std::string& title, int level = 0, Color color = Color::green);
    static std::string Space(int n);
    // n "=" characters; c is not used.
    static std::string Character(int n, char c = '=');

    static void Log(const std::string& message, Color color = Color::green);
    static void LogBold(const std::string& message, Color color = Color::green);
    static void LogItalic(const std::string& message, Color color = Color::green);
    static void LogBoldItalic(const std::string& message, Color color = Color::green);
    // The next counter value and two blanks before the message.
    static void LogOne(const std::string& message, Color color = Color::green);
    // These three write nothing, switch or not.
    static void LogError(const std::string& message);
    static void LogWarning(const std::string& message);
    static void LogTitle(const std::string& title, int level = 0, Color color = Color::green);

    // A title "<element type> List", one "index==>value" line per element
    // and a title "End". An empty list writes only its title, in yellow.
    template <class T>
    static void LogList(const std::vector<T>& list) {
        if (!enable) return;
        if (list.empty()) {
            Write(Title(ElementName<T>() + " List", 0, Color::yellow));
            return;
        }
        LogElements(std::span<const T>(list));
    }
    // As LogList, for an array.
    template <class T, size_t N>
    static void LogArray(const T (&array)[N]) {
        if (enable) LogElements(std::span<const T>(array, N));
    }
    // The element texts, each followed by ",", on one line between the titles.
    template <class T>
    static void LogLine(const std::vector<T>& list) {
        if (!enable) return;
        std::string line;
        for (const T& v : list) line += ValueText(v) + ",";
        Write(Title(ElementName<T>() + " List"));
        Write(Message(line));
        Write(Title("End"));
    }
    // "outer,inner==>value" per element of the nested lists.
    template <class T>
    static void LogList2(const std::vector<std::vector<T>>& lists) {
        if (!enable) return;
        Write(Title(ElementName<T>() + " List"));
        for (size_t i = 0; i < lists.size(); ++i)
            for (size_t j = 0; j < lists[i].size(); ++j)
                Write(Message(std::to_string(i) + "," + std::to_string(j) + "==>" + ValueText(lists[i][j])));
        Write(Title("End"));
    }
    // The type name in bold, then per field four blanks, the bold green
    // name, " : " and the value.
    template <class T>
    static void LogObject(const T& obj) {
        if (enable) Write(ObjectText(engine::ShortTypeName<T>(), nlohmann::ordered_json(obj)));
    }
    template <class T>
    static void LogObjects(const std::vector<T>& objs) {
        for (const T& o : objs) LogObject(o);
    }

private:
    static void Write(const std::string& text);
    static std::string JsonText(const nlohmann::ordered_json& value);
    static std::string ObjectText(const std::string& typeName, const nlohmann::ordered_json& fields);

    template <class T>
    static std::string ElementName() {
        if constexpr (std::is_same_v<T, std::string>)
            return "string";
        else
            return engine::ShortTypeName<T>();
    }
    template <class T>
    static std::string ValueText(const T& v) {
        if constexpr (std::is_convertible_v<const T&, std::string>)
            return std::string(v);
        else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
            return std::to_string(v);
        else
            return JsonText(nlohmann::ordered_json(v));
    }
    template <class T>
    static void LogElements(std::span<const T> list) {
        Write(Title(ElementName<T>() + " List"));
        for (size_t i = 0; i < list.size(); ++i) Write(Message(std::to_string(i) + "==>" + ValueText(list[i])));
        Write(Title("End"));
    }
};
