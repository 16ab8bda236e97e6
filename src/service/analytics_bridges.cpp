/*
 * Writes property dictionaries as JSON text and passes them, with the native class and method
 * names, to engine::AnalyticsBridge. A dictionary argument converts implicitly to
 * AndroidJsonObject, whose constructor runs ConvertDictionaryToJsonObject, so the text is complete
 * before the body of the call starts. Send then forwards that text, while calls that carry no
 * properties go to the bridge directly with std::nullopt. No state is kept here: the login token
 * is read from DB::Account again for each check.
 */
#include "src/service/analytics_bridges.h"

#include <charconv>
#include <cstdint>
#include <exception>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/service.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"
#include "src/data/db.h"

namespace {

// DB::Account may be null and the token empty while nobody is logged in; then no text counts as
// the token.
bool IsLoginToken(const std::string& text) {
    return DB::Account && !DB::Account->Token().empty() && text == DB::Account->Token();
}

// The key is judged first, so a property with a secret name is dropped whatever the type of its
// value. Past that, only string values are compared.
bool HoldsSecret(const std::string& key, const AnalyticsDictionary& value) {
    if (engine::settings::IsSecretKey(key)) return true;
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    return !text.empty() && (IsLoginToken(text) || engine::settings::IsSecretValue(text));
}

// nlohmann's writer, refusing invalid UTF-8 instead of replacing it.
std::string Dump(const AnalyticsDictionary& value) {
    // Indent -1 keeps the text on one line, and ensure_ascii false leaves non-ASCII characters
    // unescaped. The strict handler throws on invalid UTF-8; ConvertDictionaryToJsonObject catches
    // that and answers "null".
    return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::strict);
}

// A JSON string as nlohmann writes it. Plain ASCII is escaped here, in runs;
// other text goes through the writer, which checks its UTF-8.
void AppendString(std::string& out, const std::string& text) {
    // Runs before anything is appended to out, so a single byte of 0x80 or above can still send
    // the whole string to the writer.
    for (unsigned char c : text) {
        if (c >= 0x80) {
            out += Dump(AnalyticsDictionary(text));
            return;
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    // Start of the stretch not yet copied. For the text a"b the quote at index 1 first copies a,
    // then moves run to 2 and adds the escape; the append after the loop copies b.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, run, i - run);
        run = i + 1;
        // Room for the longest escape, a backslash, u and four hex digits; n says how many
        // characters count, 2 for the short forms.
        char esc[7] = {'\\', 0, 0, 0, 0, 0, 0};
        size_t n = 2;
        switch (c) {
            case '"':
                esc[1] = '"';
                break;
            case '\\':
                esc[1] = '\\';
                break;
            case '\b':
                esc[1] = 'b';
                break;
            case '\f':
                esc[1] = 'f';
                break;
            case '\n':
                esc[1] = 'n';
                break;
            case '\r':
                esc[1] = 'r';
                break;
            case '\t':
                esc[1] = 't';
                break;
            default:
                esc[1] = 'u';
                esc[2] = esc[3] = '0';
                esc[4] = kHex[u >> 4];
                esc[5] = kHex[u & 0xF];
                n = 6;
        }
        out.append(esc, n);
    }
    out.append(text, run, text.size() - run);
    out.push_back('"');
}

// The longest 64-bit value, -9223372036854775808, has 20 characters, so 24 bytes suffice and
// to_chars cannot run out of room. It writes no terminator, hence the append up to r.ptr.
template <class Int>
void AppendInteger(std::string& out, Int value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// The top level of a dictionary is written here in one pass with the secret
// check; numbers with a fraction and nested values go through the writer.
void AppendValue(std::string& out, const AnalyticsDictionary& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            AppendString(out, value.get_ref<const std::string&>());
            break;
        case nlohmann::json::value_t::number_integer:
            AppendInteger(out, value.get<int64_t>());
            break;
        // Kept apart from the signed case because values above the int64_t maximum would not
        // survive being read as int64_t.
        case nlohmann::json::value_t::number_unsigned:
            AppendInteger(out, value.get<uint64_t>());
            break;
        case nlohmann::json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::null:
            out += "null";
            break;
        default:
            out += Dump(value);
    }
}

// The properties may be a temporary made from a dictionary in the call; it lives until Send
// returns. User-property calls pass an empty event.
void Send(const char* sink, const char* call, std::string_view event, const AndroidJsonObject& properties) {
    engine::Service<engine::AnalyticsBridge>::Get().Call(sink, call, event, properties.Text());
}

}  // namespace

std::string VeskUtils::ConvertDictionaryToJsonObject(const AnalyticsDictionary& dictionary) {
    try {
        // A value that is no object, such as the string from SetUserProperty, is written as a
        // plain JSON value.
        if (!dictionary.is_object()) return Dump(dictionary);
        std::string out;
        out.reserve(256);
        out.push_back('{');
        // Tracks the first property written, not the first visited: if "a" is left out of a and b,
        // the result starts with "b" and has no leading comma.
        bool first = true;
        for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
            if (HoldsSecret(it.key(), it.value())) {
                engine::LogWarning("Analytics: the property \"" + it.key() + "\" holds a secret and is left out");
                continue;
            }
            if (!first) out.push_back(',');
            first = false;
            AppendString(out, it.key());
            out.push_back(':');
            AppendValue(out, it.value());
        }
        out.push_back('}');
        return out;
    } catch (const std::exception& e) {
        // The partly built text is dropped with the exception, so the native side gets either the
        // finished object or null, not a cut-off one.
        engine::LogError(std::string("ThinkingAnalytics: unexpected exception: ") + e.what());
        return "null";
    }
}

void ThinkingAnalyticsSDK::Track(std::string_view eventName, const AndroidJsonObject& properties) {
    Send(kClass, "track", eventName, properties);
}

void ThinkingAnalyticsSDK::TimeEvent(std::string_view eventName) {
    engine::Service<engine::AnalyticsBridge>::Get().Call(kClass, "timeEvent", eventName, std::nullopt);
}

void ThinkingAnalyticsSDK::UserSet(const AndroidJsonObject& properties) { Send(kClass, "userSet", {}, properties); }

void ThinkingAnalyticsSDK::UserSetOnce(const AndroidJsonObject& properties) {
    Send(kClass, "userSetOnce", {}, properties);
}

void ThinkingAnalyticsSDK::UserAdd(const AndroidJsonObject& properties) { Send(kClass, "userAdd", {}, properties); }

void ThinkingAnalyticsSDK::SetSuperProperties(const AndroidJsonObject& properties) {
    Send(kClass, "setSuperProperties", {}, properties);
}

void AppsflyerSDK::SendEvent(std::string_view eventName, const AndroidJsonObject& eventValues) {
    Send(kClass, "sendEvent", eventName, eventValues);
}

void FirebaseSDK::LogEvent(std::string_view eventName, const AndroidJsonObject& eventValues) {
    Send(kClass, "logEvent", eventName, eventValues);
}

// The text becomes a JSON string, so the property 5 arrives as "5" with its quotes, not as a
// number.
void FirebaseSDK::SetUserProperty(std::string_view name, std::string_view property) {
    Send(kClass, "setUserProperty", name, AnalyticsDictionary(std::string(property)));
}

void FirebaseSDK::LogCrashCustomKey(std::string_view key, std::string_view stack) {
    Send(kClass, "logCrash", key, AnalyticsDictionary(std::string(stack)));
}

// Without properties the bridge gets std::nullopt, which differs from the {} that an empty
// dictionary would give.
void FacebookSDK::LogAppEvent(std::string_view eventName) {
    engine::Service<engine::AnalyticsBridge>::Get().Call(kClass, "logAppEvent", eventName, std::nullopt);
}

void FacebookSDK::LogAppEvent(std::string_view eventName, const AndroidJsonObject& properties) {
    Send(kClass, "logAppEvent", eventName, properties);
}
