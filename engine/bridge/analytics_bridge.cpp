/*
 * Turns each analytics call into one line of JSON, gathers the lines in memory and appends them to
 * a file in the persistent data folder. Call adds a line and makes sure a flusher object exists;
 * that object writes at late update, and Call itself writes once the buffer reaches kFlushBytes.
 * Lines leave the buffer after a successful write, or from the front when failed writes let it
 * outgrow kKeepBytes. The fake bridge records the calls in memory for inspection instead.
 */
#include "engine/bridge/analytics_bridge.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/time/clock.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A JSON string literal. Plain ASCII is escaped here, in runs; anything
// else goes through the JSON writer, which replaces invalid UTF-8.
void AppendQuoted(std::string& out, std::string_view text) {
    // Checks the whole text before writing anything, since the JSON writer takes it complete and
    // supplies the quotes itself; a switch halfway would repeat the start.
    for (unsigned char c : text) {
        if (c >= 0x80) {
            out += json::Dump(json::Json(std::string(text)));
            return;
        }
    }
    out.push_back('"');
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        out.append(text.substr(run, i - run));
        run = i + 1;
        char esc[8];
        if (u == '"' || u == '\\') {
            esc[0] = '\\';
            esc[1] = static_cast<char>(u);
            out.append(esc, 2);
        } else {
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(u));
            out.append(esc, 6);
        }
    }
    out.append(text.substr(run));
    out.push_back('"');
}

std::string IsoUtc(int64_t ms) {
    CivilTime t = Clock::ToUtc(ms);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return buf;
}

}  // namespace

// Owned by the bridge; the flusher component holds it weakly, so the two can go in either order.
struct DesktopAnalyticsBridge::State {
    std::string buffer;
    fs::path file;               // where the buffered lines go
    int64_t lastTryMs = 0;       // uptime of the last write
    int64_t stampMs = -1;        // the UTC millisecond stampText was made for
    std::string stampText;
    bool failing = false;  // one warning per run of failed writes
    Ref<GameObject> flusher;

    bool Flush();
    void EnsureFlusher(const std::shared_ptr<State>& self);
};

namespace {

// Writes the buffer at the late update of every frame that has lines (a
// kill loses at most the frame's own), when the application pauses or
// quits, and when it goes (the engine reset destroys it; the next call
// makes a new one). A folder that cannot be written is tried once a second.
class AnalyticsFlusher final : public Component {
public:
    explicit AnalyticsFlusher(std::weak_ptr<DesktopAnalyticsBridge::State> state) : state_(std::move(state)) {}

protected:
    void LateUpdate() override {
        auto s = state_.lock();
        if (!s || s->buffer.empty()) return;
        // After a failure the late updates wait a second between tries; pausing, quitting and
        // destruction go through FlushNow and do not wait.
        if (s->failing && Clock::UptimeMs() - s->lastTryMs < 1000) return;
        s->Flush();
    }
    void OnApplicationPause(bool paused) override {
        if (paused) FlushNow();
    }
    void OnApplicationQuit() override { FlushNow(); }
    void OnDestroy() override { FlushNow(); }

private:
    void FlushNow() {
        if (auto s = state_.lock()) s->Flush();
    }
    std::weak_ptr<DesktopAnalyticsBridge::State> state_;
};

}  // namespace

bool DesktopAnalyticsBridge::State::Flush() {
    if (buffer.empty()) return true;
    lastTryMs = Clock::UptimeMs();
    // Call leaves the path empty when there was no data folder at the batch's start, so it is
    // looked up again here. A path once set stays for the batch, even if the folder changes.
    if (file.empty()) {
        const std::string& dir = Application::persistentDataPath();
        if (!dir.empty()) file = fs::path(dir) / kFileName;
    }
    bool ok = false;
    if (!file.empty()) {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // Flushing pushes out the stream's own buffer before success is judged. A file that did
        // not open fails here as well, as its stream is already in a failed state.
        ok = static_cast<bool>(out.flush());
    }
    if (ok) {
        buffer.clear();
        failing = false;
        return true;
    }
    if (!failing) {
        failing = true;
        LogWarning(file.empty() ? std::string("Analytics: no data folder to write ") + kFileName + " in"
                                : "Analytics: cannot write " + file.string() + "; the lines are kept");
    }
    if (buffer.size() > kKeepBytes) {
        // Drop whole lines from the front until the rest fits.
        size_t cut = buffer.size() - kKeepBytes;
        // With 10 lines of 100 bytes and a limit of 350, cut starts at 650, the next line end is
        // at 699, and 700 bytes go, leaving 3 whole lines.
        size_t end = buffer.find('\n', cut);
        cut = end == std::string::npos ? buffer.size() : end + 1;
        LogError("Analytics: " + std::to_string(cut) + " bytes of unwritten lines dropped");
        buffer.erase(0, cut);
    }
    return false;
}

void DesktopAnalyticsBridge::State::EnsureFlusher(const std::shared_ptr<State>& self) {
    if (flusher) return;
    GameObject* go = GameObject::Create("AnalyticsBridge");
    DontDestroyOnLoad(go);
    go->AddComponent<AnalyticsFlusher>(std::weak_ptr<State>(self));
    flusher = Ref<GameObject>(go);
}

DesktopAnalyticsBridge::DesktopAnalyticsBridge() : state_(std::make_shared<State>()) {
    state_->buffer.reserve(kFlushBytes + 1024);
}

DesktopAnalyticsBridge::~DesktopAnalyticsBridge() {
    // Written here because the flusher may be destroyed after State is gone, when its weak pointer
    // no longer locks.
    state_->Flush();
    if (GameObject* go = state_->flusher.get()) Destroy(go);
}

void DesktopAnalyticsBridge::Call(std::string_view sink, std::string_view call, std::string_view event,
                                  std::optional<std::string_view> payload) {
    State& s = *state_;
    if (s.buffer.empty()) {
        // A new batch goes to the data folder of now.
        const std::string& dir = Application::persistentDataPath();
        s.file = dir.empty() ? fs::path() : fs::path(dir) / kFileName;
    }
    const int64_t now = Clock::UtcNowMs();
    // Calls within one millisecond reuse the text; stampMs starts at -1, so the first call formats
    // it.
    if (now != s.stampMs) {
        s.stampMs = now;
        s.stampText = IsoUtc(now);
    }
    std::string& out = s.buffer;
    // Sink a, call track, event start and payload {"n":1} give
    // {"sink":"a","call":"track","event":"start","properties":{"n":1},"utc":"..."} and a line end.
    out += "{\"sink\":";
    AppendQuoted(out, sink);
    out += ",\"call\":";
    AppendQuoted(out, call);
    if (!event.empty()) {
        out += ",\"event\":";
        AppendQuoted(out, event);
    }
    // A missing payload leaves the key out, while an empty one writes null. Other text goes in
    // unescaped, so callers must pass a single JSON value without line breaks.
    if (payload) {
        out += ",\"properties\":";
        out += payload->empty() ? std::string_view("null") : *payload;
    }
    out += ",\"utc\":\"";
    out += s.stampText;
    out += "\"}\n";
    s.EnsureFlusher(state_);
    // Tested only after the line end is in, so a flush sees whole lines.
    if (out.size() >= kFlushBytes) s.Flush();
}

bool DesktopAnalyticsBridge::Flush() { return state_->Flush(); }

size_t DesktopAnalyticsBridge::bufferedBytes() const { return state_->buffer.size(); }

// ---- Fake ----

std::string FakeAnalyticsBridge::Record::Line() const {
    // Builds text such as a.track(start, {"n":1}); an empty event or a missing payload is left out
    // together with its comma.
    std::string out = sink + "." + call + "(";
    bool first = true;
    auto arg = [&](const std::string& text) {
        if (!first) out += ", ";
        out += text;
        first = false;
    };
    if (!event.empty()) arg(event);
    if (payload) arg(*payload);
    return out + ")";
}

json::OrderedJson FakeAnalyticsBridge::Record::Properties() const {
    json::OrderedJson out;
    if (payload) json::Parse(*payload, out);
    return out;
}

void FakeAnalyticsBridge::Call(std::string_view sink, std::string_view call, std::string_view event,
                               std::optional<std::string_view> payload) {
    Record r{std::string(sink), std::string(call), std::string(event), std::nullopt};
    if (payload) r.payload = std::string(*payload);
    calls_.push_back(std::move(r));
}

std::vector<std::string> FakeAnalyticsBridge::Lines() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const Record& r : calls_) out.push_back(r.Line());
    return out;
}

std::vector<const FakeAnalyticsBridge::Record*> FakeAnalyticsBridge::ToSink(std::string_view sink) const {
    // The pointers aim into calls_ and copy nothing, so they must not be kept past changes to it.
    std::vector<const Record*> out;
    for (const Record& r : calls_)
        if (r.sink == sink) out.push_back(&r);
    return out;
}

// An empty name finds the calls made without an event.
std::vector<const FakeAnalyticsBridge::Record*> FakeAnalyticsBridge::OfEvent(std::string_view event) const {
    std::vector<const Record*> out;
    for (const Record& r : calls_)
        if (r.event == event) out.push_back(&r);
    return out;
}

}  // namespace engine
