/*
 * Converts DataInfo batches and whole queues to JSON text and back, merges single changes into a
 * set keyed by path, and prepares text for logs. WriteQueue and ReadQueue mirror each other
 * through ToJson and FromJson. The functions share no state.
 */
#include "src/data/data_info.h"

#include "engine/settings/settings.h"

namespace DataCenter {

Json DataInfo::ToJson() const {
    Json j = Json::object();
    j["code"] = code;
    // An unset msg is written as null, which FromJson reads back as unset.
    j["msg"] = msg ? Json(*msg) : Json(nullptr);
    j["data"] = data;
    return j;
}

bool DataInfo::FromJson(const Json& j, DataInfo& out) {
    if (!j.is_object()) return false;
    // Filled apart from out, so a failed read leaves the caller's object as it was.
    DataInfo read;
    if (!engine::json::Read(j, "code", read.code)) return false;
    if (const Json* m = engine::json::Find(j, "msg")) {
        if (m->is_string()) {
            read.msg = m->get<std::string>();
        } else if (!m->is_null()) {
            return false;
        }
    }
    if (const Json* d = engine::json::Find(j, "data")) {
        if (d->is_object()) {
            read.data = *d;
        } else if (!d->is_null()) {
            return false;
        }
    }
    out = std::move(read);
    return true;
}

std::string WriteQueue(const DataQueue& queue) {
    Json array = Json::array();
    // Each pointer in the queue must be non-null.
    for (const auto& batch : queue) array.push_back(batch->ToJson());
    return engine::json::Dump(array);
}

bool ReadQueue(std::string_view text, DataQueue& out) {
    Json j;
    if (!engine::json::Parse(text, j) || !j.is_array()) return false;
    DataQueue read;
    for (const Json& element : j) {
        auto batch = std::make_shared<DataInfo>();
        // One bad element rejects the whole text, and out keeps its old content.
        if (!DataInfo::FromJson(element, *batch)) return false;
        read.push_back(std::move(batch));
    }
    out = std::move(read);
    return true;
}

namespace {
// One key names a path inside the other ("a" and "a.b"), or they are equal.
bool SamePath(const std::string& a, const std::string& b) {
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    if (longer.compare(0, shorter.size(), shorter) != 0) return false;
    // The dot check keeps "a" and "ab" apart.
    return longer.size() == shorter.size() || longer[shorter.size()] == '.';
}
}  // namespace

void PutChange(Json& changes, const std::string& key, const Json& value) {
    if (!changes.is_object()) changes = Json::object();
    auto it = changes.find(key);
    if (it == changes.end()) {
        changes[key] = value;
        return;
    }
    // Order matters between overlapping paths. With "a.b" followed by "a", a new "a.b" written in
    // place would still stand before the older "a", so it is erased and added again. Unrelated
    // later keys let it stay put.
    bool overtaken = false;
    for (auto later = std::next(it); later != changes.end() && !overtaken; ++later) {
        overtaken = SamePath(later.key(), key);
    }
    if (!overtaken) {
        *it = value;
        return;
    }
    changes.erase(it);
    changes[key] = value;
}

namespace {
// Key names decide, at any depth; the search stops at the first hit.
bool HasSecret(const engine::json::Json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (engine::settings::IsSecretKey(it.key()) || HasSecret(it.value())) return true;
        }
    } else if (j.is_array()) {
        for (const auto& element : j)
            if (HasSecret(element)) return true;
    }
    return false;
}
}  // namespace

std::string LogText(const std::string& text) {
    engine::json::Json j;
    // Text without a secret key keeps its exact formatting; only redacted text is dumped anew.
    if (!engine::json::Parse(text, j) || !HasSecret(j)) return text;
    return engine::json::Dump(engine::settings::Redacted(j));
}

}  // namespace DataCenter
