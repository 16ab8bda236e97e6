#include "src/config/user_label.h"

#include <unicode/unistr.h>

#include "engine/text/number.h"

namespace Orvel::UserLabel {

namespace {

// Case-folded UTF-8, so comparisons ignore letter case the invariant way.
std::string Fold(const std::string& text) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).foldCase().toUTF8String(out);
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Member names of the method, in member order.
template <size_t N>
int ParseMethod(std::string_view method, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (method == names[i]) return static_cast<int>(i);
    }
    int32_t number = 0;
    if (engine::text::TryParseInt(method, number) && number >= 0 && number < static_cast<int32_t>(N)) return number;
    return 0;
}

}  // namespace

bool StringLabelFilter::CheckPass(const UserLabels& labels) const {
    std::string label;
    if (!labels.TryGetLabel(_field, label) || label.empty() || _targets.empty()) return false;
    const std::string folded = Fold(label);
    for (const std::optional<std::string>& target : _targets) {
        if (!target) return false;
        const std::string t = Fold(*target);
        bool pass = false;
        switch (_checkMethod) {
            case CheckMethod::Full:
                pass = folded == t;
                break;
            case CheckMethod::LabelContainTarget:
                pass = folded.find(t) != std::string::npos;
                break;
            case CheckMethod::TargetContainLabel:
                pass = t.find(folded) != std::string::npos;
                break;
            case CheckMethod::LabelStartWithTarget:
                pass = StartsWith(folded, t);
                break;
            case CheckMethod::TargetStartWithLabel:
                pass = StartsWith(t, folded);
                break;
        }
        if (pass) return true;
    }
    return false;
}

void StringLabelFilter::FilterMethod(std::string_view method) {
    static const char* const kNames[] = {"Full", "LabelContainTarget", "TargetContainLabel", "LabelStartWithTarget",
                                         "TargetStartWithLabel"};
    _checkMethod = static_cast<CheckMethod>(ParseMethod(method, kNames));
}

bool IntegerLabelFilter::CheckPass(const UserLabels& labels) const {
    int label = 0;
    if (!labels.TryGetLabel(_field, label) || _targets.empty()) return false;
    switch (_checkMethod) {
        case CheckMethod::Equal:
            for (int t : _targets) {
                if (t == label) return true;
            }
            return false;
        case CheckMethod::Between:
            return _targets.size() == 2 && _targets[0] < label && label < _targets[1];
        case CheckMethod::Greater:
            return label > _targets[0];
        case CheckMethod::Less:
            return label < _targets[0];
    }
    return false;
}

void IntegerLabelFilter::FilterMethod(std::string_view method) {
    static const char* const kNames[] = {"Equal", "Between", "Greater", "Less"};
    _checkMethod = static_cast<CheckMethod>(ParseMethod(method, kNames));
}

std::optional<std::string> UserRule::GetReplacement(const std::string& path) const {
    auto it = _stringReplacements.find(path);
    if (it == _stringReplacements.end()) return std::nullopt;
    return it->second;
}

bool UserLabelManager::AddFilter(std::shared_ptr<IUserLabelFilter> filter) {
    if (!filter || _filters.count(filter->Name())) return false;
    std::string name = filter->Name();
    _filters.emplace(std::move(name), std::move(filter));
    return true;
}

bool UserLabelManager::AddRule(std::shared_ptr<UserRule> rule) {
    if (!rule || _rules.count(rule->Name())) return false;
    std::string name = rule->Name();
    _rules.emplace(std::move(name), std::move(rule));
    return true;
}

void UserLabelManager::FetchLabels(std::span<const UserLabelGetter> getters) {
    for (const UserLabelGetter& g : getters) _labels.Set(g.attribute.Field, g.get());
}

bool UserLabelManager::CheckMatch(const std::vector<std::string>& included,
                                  const std::vector<std::string>& excluded) const {
    for (const std::string& name : included) {
        auto it = _filters.find(name);
        if (it == _filters.end() || !it->second->CheckPass(_labels)) return false;
    }
    for (const std::string& name : excluded) {
        auto it = _filters.find(name);
        if (it == _filters.end() || it->second->CheckPass(_labels)) return false;
    }
    return true;
}

void UserLabelManager::RefreshMatchedRule() {
    _matchedRule.reset();
    const UserGroup* best = nullptr;
    for (const UserGroup& group : _groups) {
        if (!CheckMatch(group.IncludedFilters(), group.ExcludedFilters())) continue;
        if (!best || group.Priority >= best->Priority) best = &group;
    }
    if (!best) return;
    auto it = _rules.find(best->RuleName);
    if (it != _rules.end()) _matchedRule = it->second;
}

void UserLabelManager::Clear() {
    _labels.Clear();
    _filters.clear();
    _rules.clear();
    _groups.clear();
}

std::string UserLabelManager::GetReplacement(const std::string& path) const {
    if (!_matchedRule) return path;
    std::optional<std::string> replacement = _matchedRule->GetReplacement(path);
    return replacement ? *replacement : path;
}

}  // namespace Orvel::UserLabel
