// The game service's reply envelope {code, msg, data}: code 1 is success,
// any other code a failure the service reports, and -1 is made here when no
// reply (or nothing that reads as an envelope) arrived.
//
//   auto root = HttpManagerBase::Instance().SendInfo<std::string>("COMMON_GETSERVERTIME", resp);
//   if (root.code == 1 && root.hasData) Use(root.data);
//
// A data type the JSON helpers do not read gets its own overload of
// ReadEnvelopeData in its own header.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "engine/json/json.h"
#include "engine/net/http_client.h"

namespace DedazAvodu {

class ServerDataRootBase {
public:
    virtual ~ServerDataRootBase() = default;
    int code = 0;
    std::string msg;
};

template <class T>
class ServerDataRoot : public ServerDataRootBase {
public:
    T data{};
    bool hasData = false;  // the reply carried a readable "data"
};

template <class T>
class ServerDataListRoot : public ServerDataRootBase {
public:
    std::vector<T> data;
};

}  // namespace DedazAvodu

namespace Envelope {

inline const char* kNoNetwork = "Please check the network！";

template <class T>
bool ReadEnvelopeData(const engine::json::Json& value, T& out) {
    return engine::json::ReadValue(value, out);
}

// Data whose members' order is visible (a map shown in reply order) is read
// from an insertion-ordered document: specialise this to true beside its
// ReadEnvelopeData(const engine::json::OrderedJson&, T&).
template <class T>
struct ReadsInOrder : std::false_type {};

// Reads code and msg; false when the body is not an envelope. Logs the body
// (secrets redacted) and a failing code as the shared rules say.
bool ReadBase(const std::string& key, const engine::HttpResponse* resp, DedazAvodu::ServerDataRootBase& root,
              engine::json::Json* doc);
bool ReadBase(const std::string& key, const engine::HttpResponse* resp, DedazAvodu::ServerDataRootBase& root,
              engine::json::OrderedJson* doc);

// The "no reply" form.
void SetNoNetwork(DedazAvodu::ServerDataRootBase& root);

// Body text for a log line: as received, with the values of JSON members
// that carry secrets replaced in place.
std::string RedactBody(const std::string& body);

template <class T>
DedazAvodu::ServerDataRoot<T> Parse(const std::string& key, const engine::HttpResponse* resp) {
    DedazAvodu::ServerDataRoot<T> root;
    std::conditional_t<ReadsInOrder<T>::value, engine::json::OrderedJson, engine::json::Json> doc;
    if (!ReadBase(key, resp, root, &doc)) return root;
    if (auto* d = engine::json::FindIgnoreCase(doc, "data")) root.hasData = ReadEnvelopeData(*d, root.data);
    return root;
}

template <class T>
DedazAvodu::ServerDataListRoot<T> ParseList(const std::string& key, const engine::HttpResponse* resp) {
    DedazAvodu::ServerDataListRoot<T> root;
    std::conditional_t<ReadsInOrder<T>::value, engine::json::OrderedJson, engine::json::Json> doc;
    if (!ReadBase(key, resp, root, &doc)) return root;
    if (auto* d = engine::json::FindIgnoreCase(doc, "data"); d && d->is_array()) {
        for (const auto& item : *d) {
            T v{};
            if (ReadEnvelopeData(item, v)) root.data.push_back(std::move(v));
        }
    }
    return root;
}

}  // namespace Envelope
