// Typed reads of the installation's settings (service addresses, page
// addresses, credentials, how the desktop stand-ins answer), which the host
// loads from the settings file into the document below.
//
//   std::string base = engine::settings::String("gameServiceBaseUrl", "");
//   double delay = engine::settings::Double("ads.answerAfterSeconds", 1.0);
//
// A dotted key walks nested objects. A missing key gives the default
// quietly; a value of the wrong kind gives the default and logs the key's
// name (never its value). Int rounds a fractional number half to even.
//
// Secrets: any key whose name contains "secret", "password" or "token" (in
// any letter case) holds a secret. Its value must never reach a log, a
// screen or a report; print settings only through Redacted().
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::settings {

// The whole settings document (an object; empty until the host loads one).
const nlohmann::json& Document();
void SetDocument(nlohmann::json document);

std::string String(std::string_view key, std::string_view fallback);
int Int(std::string_view key, int fallback);
double Double(std::string_view key, double fallback);
bool Bool(std::string_view key, bool fallback);

// The value at a dotted key, or null. Points into the document: valid
// until it is replaced (SetDocument).
const nlohmann::json* Find(std::string_view key);

// Whether a member of this name holds a secret.
bool IsSecretKey(std::string_view name);

// Whether text is the value of a member with a secret name anywhere in the
// settings document (empty text never is). For reports that must not carry
// a secret under an innocent name.
bool IsSecretValue(std::string_view text);

// A copy of value in which every member with a secret name, at any depth
// (also inside arrays), has "***" in place of its value.
nlohmann::json Redacted(const nlohmann::json& value);

// JSON text with the same rule applied in place: each secret member's value
// becomes "***" and every other character stays as it was, so members keep
// their order, numbers their digits and the spacing its form. Text that is
// not JSON comes back unchanged.
std::string RedactedText(std::string_view text);

}  // namespace engine::settings
