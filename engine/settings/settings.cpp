/*
 * Holds the settings document and answers typed reads from it, and finds and masks the secrets in
 * JSON. The typed readers go through Typed, which walks the dotted key with Find and falls back to
 * the default. SetDocument marks the gathered secret texts stale, and the next IsSecretValue call
 * collects them again. Redacted masks a parsed value, while RedactedText masks the text itself by
 * walking it with TextRedactor; both decide by IsSecretKey.
 */
#include "engine/settings/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "engine/log/log.h"

namespace engine::settings {
namespace {

template <class T>
T Typed(std::string_view key, T fallback, const char* kind) {
    const nlohmann::json* value = Find(key);
    if (!value) return fallback;
    T out = fallback;
    if (!json::ReadValue(*value, out)) {
        // Names the key and the expected kind only, because the value itself may be a secret.
        LogWarning("Setting \"" + std::string(key) + "\" is not " + kind + "; using the default");
        // Gives fallback rather than out, so the result does not depend on what a failed read left
        // in out.
        return fallback;
    }
    return out;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only text is lowered, so word must already be in lower case.
bool ContainsIgnoreCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t j = 0;
        while (j < word.size() && Lower(text[i + j]) == word[j]) ++j;
        if (j == word.size()) return true;
    }
    return false;
}

bool HasSecretMember(const nlohmann::json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (IsSecretKey(it.key()) || HasSecretMember(it.value())) return true;
    } else if (value.is_array()) {
        for (const auto& element : value)
            if (HasSecretMember(element)) return true;
    }
    return false;
}

// Walks JSON text that is known to parse, copying it to out with the values
// of secret members replaced.
class TextRedactor {
public:
    explicit TextRedactor(std::string_view text) : text_(text) {}

    std::string Run() {
        // At each moment out_ stands for the text before copied_. In {"a":1,"token":"x"} the
        // secret value starts at offset 15 and ends at 18, so Object writes the first 15
        // characters and the mask, and the rest from 18 is added here.
        Value(Space(0));
        out_.append(text_.substr(copied_));
        return std::move(out_);
    }

private:
    size_t Space(size_t i) const {
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r')) ++i;
        return i;
    }
    // Past the closing quote of the string that opens at i.
    size_t String(size_t i) const {
        for (++i; i < text_.size(); ++i) {
            // Steps over the escaped character too, so \" does not end the string.
            if (text_[i] == '\\') ++i;
            else if (text_[i] == '"') return i + 1;
        }
        return text_.size();
    }
    // Past the value that starts at i; redacts inside it.
    size_t Value(size_t i) {
        if (i >= text_.size()) return i;
        const char c = text_[i];
        if (c == '"') return String(i);
        if (c == '{') return Object(i);
        if (c == '[') {
            i = Space(i + 1);
            while (i < text_.size() && text_[i] != ']') {
                i = Space(Value(i));
                if (i < text_.size() && text_[i] == ',') i = Space(i + 1);
            }
            return i + 1;
        }
        while (i < text_.size() && text_[i] != ',' && text_[i] != '}' && text_[i] != ']' && text_[i] != ' ' &&
               text_[i] != '\t' && text_[i] != '\n' && text_[i] != '\r')
            ++i;
        return i;
    }
    size_t Object(size_t i) {
        i = Space(i + 1);
        while (i < text_.size() && text_[i] == '"') {
            const size_t keyEnd = String(i);
            nlohmann::json key;
            json::Parse(text_.substr(i, keyEnd - i), key);
            const size_t start = Space(Space(keyEnd) + 1);  // past the colon
            if (key.is_string() && IsSecretKey(key.get_ref<const std::string&>())) {
                i = Skip(start);
                out_.append(text_.substr(copied_, start - copied_));
                out_ += "\"***\"";
                copied_ = i;
            } else {
                i = Value(start);
            }
            i = Space(i);
            if (i < text_.size() && text_[i] == ',') i = Space(i + 1);
        }
        return i + 1;
    }
    // Past the value that starts at i, without looking inside.
    size_t Skip(size_t i) {
        // Value may mask secrets nested in this one, which moves both out_ and copied_. Putting
        // them back lets the caller replace the whole value once: {"token":{"password":"p"}}
        // becomes {"token":"***"}.
        const size_t mark = copied_;
        const size_t kept = out_.size();
        const size_t end = Value(i);
        out_.resize(kept);  // a secret inside a secret is covered already
        copied_ = mark;
        return end;
    }

    std::string_view text_;
    std::string out_;
    size_t copied_ = 0;
};

nlohmann::json& DocumentSlot() {
    // Created on first use and never deleted, so static destructors can still read settings.
    static nlohmann::json* document = new nlohmann::json(nlohmann::json::object());  // read until exit
    return *document;
}

// The texts under secret names, gathered once per document.
struct SecretValues {
    std::vector<std::string> texts;
    bool stale = true;
};
SecretValues& Secrets() {
    static auto* secrets = new SecretValues();  // read until exit
    return *secrets;
}

// The secret flag passes down to everything nested, so under "tokens" the strings of an inner
// object count as well, whatever their own names. Numbers and truth values are not gathered.
void GatherSecrets(const nlohmann::json& value, bool secret, std::vector<std::string>& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            GatherSecrets(it.value(), secret || IsSecretKey(it.key()), out);
    } else if (value.is_array()) {
        for (const auto& element : value) GatherSecrets(element, secret, out);
    } else if (secret && value.is_string() && !value.get_ref<const std::string&>().empty()) {
        out.push_back(value.get<std::string>());
    }
}

}  // namespace

const nlohmann::json& Document() { return DocumentSlot(); }
void SetDocument(nlohmann::json document) {
    DocumentSlot() = std::move(document);
    // Without this IsSecretValue would go on comparing with the texts of the replaced document.
    Secrets().stale = true;
}

const nlohmann::json* Find(std::string_view key) {
    const nlohmann::json* node = &Document();
    while (node) {
        // Each round takes the part before the next dot: "ads.answerAfterSeconds" looks up "ads",
        // then "answerAfterSeconds" inside it. A missing part ends the walk with null, and a
        // member whose own name has a dot cannot be reached.
        size_t dot = key.find('.');
        node = json::Find(*node, key.substr(0, dot));
        if (dot == std::string_view::npos) return node;
        key.remove_prefix(dot + 1);
    }
    return nullptr;
}

std::string String(std::string_view key, std::string_view fallback) {
    return Typed<std::string>(key, std::string(fallback), "a text");
}

int Int(std::string_view key, int fallback) { return Typed<int32_t>(key, fallback, "an integer"); }

double Double(std::string_view key, double fallback) { return Typed<double>(key, fallback, "a number"); }

bool Bool(std::string_view key, bool fallback) { return Typed<bool>(key, fallback, "true or false"); }

bool IsSecretKey(std::string_view name) {
    // These must stay in lower case for ContainsIgnoreCase. The match is anywhere in the name, so
    // "tokenCount" is treated as secret too.
    static constexpr std::array<std::string_view, 3> kWords{"secret", "password", "token"};
    for (std::string_view w : kWords) {
        if (ContainsIgnoreCase(name, w)) return true;
    }
    return false;
}

bool IsSecretValue(std::string_view text) {
    if (text.empty()) return false;
    SecretValues& s = Secrets();
    if (s.stale) {
        s.texts.clear();
        GatherSecrets(Document(), false, s.texts);
        s.stale = false;
    }
    for (const std::string& t : s.texts)
        if (t == text) return true;
    return false;
}

nlohmann::json Redacted(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // A secret member is replaced whole, whatever its type. Only names are judged, so a
            // bare string passed in without its name comes back as it is.
            out[it.key()] = IsSecretKey(it.key()) ? nlohmann::json("***") : Redacted(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(Redacted(element));
        return out;
    }
    return value;
}

std::string RedactedText(std::string_view text) {
    nlohmann::json doc;
    // The walk in TextRedactor relies on well-formed JSON, so the text has to parse before it
    // starts.
    if (!json::Parse(text, doc) || !HasSecretMember(doc)) return std::string(text);
    return TextRedactor(text).Run();
}

}  // namespace engine::settings
