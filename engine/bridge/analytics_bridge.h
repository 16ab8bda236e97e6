// The phone's reporting services as the game reaches them: analytics,
// attribution, crash reporting with its analytics, and the social network's
// app events. On the phone each is a class of the native layer; here one
// call names that class (the sink), its method, an optional event or
// property name and an optional payload, which is compact JSON text (a
// properties object, a single value, or null when the caller could not
// convert its properties).
//
//   engine::Service<engine::AnalyticsBridge>::Get().Call("ThinkingAnalyticsSDK", "track", "Level_Start",
//                                                        R"({"Level_ID":3})");
//   auto fake = std::make_shared<engine::FakeAnalyticsBridge>();   // tests
//   engine::Service<engine::AnalyticsBridge>::Install(fake);
//
// One instance serves the process, held by its service slot: a desktop one
// until replaced; the harness's reset puts a fresh desktop one back.
//
// The desktop bridge writes every call as one JSON line to "analytics.jsonl"
// in the data folder: {"sink", "call", "event" (when given), "properties"
// (when given), "utc" (ISO 8601 with milliseconds)}. Lines are buffered and
// reach the file at the late update of the frame they were made in (by the
// next one for lines made after it), when the application pauses or quits,
// when the buffer grows large, and when the bridge goes. A folder that
// cannot be written keeps the lines and is tried again once a second.
//
// The fake records every call in order, as "Sink.call(event, payload)"
// with the absent parts left out. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/json.h"

namespace engine {

class DesktopAnalyticsBridge;

class AnalyticsBridge {
public:
    using DefaultService = DesktopAnalyticsBridge;  // the desktop one is the real default
    static constexpr bool kQuietDefault = true;
    virtual ~AnalyticsBridge() = default;

    // event: empty when the call names none; payload: nullopt when the call
    // carries none, else compact JSON text.
    virtual void Call(std::string_view sink, std::string_view call, std::string_view event,
                      std::optional<std::string_view> payload) = 0;
};

class DesktopAnalyticsBridge final : public AnalyticsBridge {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    // Above this many buffered bytes a call writes the buffer at once.
    static constexpr size_t kFlushBytes = 64 * 1024;
    // Lines kept while the file cannot be written; older ones are dropped
    // beyond this (with an error line saying how much).
    static constexpr size_t kKeepBytes = 4 * 1024 * 1024;

    DesktopAnalyticsBridge();
    ~DesktopAnalyticsBridge() override;

    void Call(std::string_view sink, std::string_view call, std::string_view event,
              std::optional<std::string_view> payload) override;

    // Appends the buffered lines to the file; true when nothing is left.
    bool Flush();
    size_t bufferedBytes() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class FakeAnalyticsBridge final : public AnalyticsBridge {
public:
    struct Record {
        std::string sink;
        std::string call;
        std::string event;
        std::optional<std::string> payload;

        // "Sink.call(event, payload)".
        std::string Line() const;
        // The payload read back (null when absent or not JSON).
        json::OrderedJson Properties() const;
    };

    void Call(std::string_view sink, std::string_view call, std::string_view event,
              std::optional<std::string_view> payload) override;

    const std::vector<Record>& calls() const { return calls_; }
    std::vector<std::string> Lines() const;
    // The calls to one sink, or of one event name to any sink.
    std::vector<const Record*> ToSink(std::string_view sink) const;
    std::vector<const Record*> OfEvent(std::string_view event) const;
    void ClearCalls() { calls_.clear(); }

private:
    std::vector<Record> calls_;
};

}  // namespace engine
