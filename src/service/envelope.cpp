/*
 * Decides which service replies count as envelopes and reads their code and msg. Both ReadBase
 * overloads run one template that differs only in the JSON type it parses into, so plain and
 * insertion-ordered documents follow the same rules. The return value says whether an envelope was
 * read, not whether the service reported success.
 */
#include "src/service/envelope.h"

#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "engine/text/format.h"

namespace Envelope {

void SetNoNetwork(DedazAvodu::ServerDataRootBase& root) {
    root.code = -1;
    root.msg = kNoNetwork;
}

std::string RedactBody(const std::string& body) { return engine::settings::RedactedText(body); }

namespace {

template <class J>
bool ReadBaseAs(const engine::HttpResponse* resp, DedazAvodu::ServerDataRootBase& root, J* doc) {
    if (!resp) {
        SetNoNetwork(root);
        engine::LogInfo(engine::text::Format("Request own server. code:{0}   error:{1}", root.code, root.msg));
        return false;
    }
    engine::LogInfo("resp.DataAsText :" + RedactBody(resp->body));
    J parsed;
    int code = 0;
    // Only an object with a numeric code is an envelope; anything else counts as no reply.
    if (!engine::json::Parse(resp->body, parsed) || !parsed.is_object() || !engine::json::ReadIgnoreCase(parsed, "code", code)) {
        SetNoNetwork(root);
        return false;
    }
    root.code = code;
    // Cleared first, so text already in root cannot pass for this reply's when it has no msg.
    root.msg.clear();
    engine::json::ReadIgnoreCase(parsed, "msg", root.msg);
    if (root.code != 1)
        engine::LogInfo(engine::text::Format("Request own server. code:{0}   error:{1}", root.code, root.msg));
    // A null doc asks for code and msg alone; when false is returned, doc is left untouched.
    if (doc) *doc = std::move(parsed);
    return true;
}

}  // namespace

bool ReadBase(const std::string& /*key*/, const engine::HttpResponse* resp, DedazAvodu::ServerDataRootBase& root,
              engine::json::Json* doc) {
    return ReadBaseAs(resp, root, doc);
}

bool ReadBase(const std::string& /*key*/, const engine::HttpResponse* resp, DedazAvodu::ServerDataRootBase& root,
              engine::json::OrderedJson* doc) {
    return ReadBaseAs(resp, root, doc);
}

}  // namespace Envelope
