// What every endpoint file of the loopback service answers with: the
// envelope {code, msg, data}, refusals whose code is the HTTP status, and
// a comparison of secrets that takes the same time wherever they differ.
#pragma once

#include <httplib.h>
#include <openssl/crypto.h>

#include <string>

#include <nlohmann/json.hpp>

namespace gameservice {

using Json = nlohmann::ordered_json;

inline void Answer(httplib::Response& res, int status, const Json& body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

inline void Refuse(httplib::Response& res, int status, const std::string& msg) {
    Answer(res, status, Json{{"code", status}, {"msg", msg}});
}

inline void Succeed(httplib::Response& res, Json data) {
    Answer(res, 200, Json{{"code", 1}, {"msg", "success"}, {"data", std::move(data)}});
}

inline bool Same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

inline bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace gameservice
