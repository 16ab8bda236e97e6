// User segments: the player's labels (country, payer status, progress,
// install campaign, a random percentage bucket...), the filters that test
// them, the groups that combine filters with a priority, and the rules that
// map configuration paths to the segment's own files. The matched rule is
// consulted for every configuration file the game reads.
//
//   auto& labels = UserLabelManager::Instance();
//   labels.Clear();
//   UserLabelConfigLoader::LoadConfig();          // filters, groups, rules
//   UserLabelGetters::Fetch();                    // the label values
//   labels.RefreshMatchedRule();
//   std::string path = labels.GetReplacement("config/tables/Gift");
//
// Loaders go through ResolveConfigPath (config_source.h), which checks the
// replacement before it is used. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/core/singleton.h"

namespace Orvel::UserLabel {

// A label's value: a text, an int, or no value.
using LabelValue = std::variant<std::monostate, std::string, int>;

class UserLabels {
public:
    // True with the value when field is present and holds a T.
    template <class T>
    bool TryGetLabel(const std::string& field, T& out) const {
        auto it = _labels.find(field);
        if (it == _labels.end()) return false;
        if (const T* v = std::get_if<T>(&it->second)) {
            out = *v;
            return true;
        }
        return false;
    }

    void Set(const std::string& field, LabelValue value) { _labels[field] = std::move(value); }
    void Clear() { _labels.clear(); }
    const engine::OrderedMap<std::string, LabelValue>& All() const { return _labels; }

private:
    engine::OrderedMap<std::string, LabelValue> _labels;
};

class IUserLabelFilter {
public:
    virtual ~IUserLabelFilter() = default;
    virtual const std::string& Name() const = 0;
    virtual bool CheckPass(const UserLabels& labels) const = 0;
};

template <class T>
class UserLabelFilter : public IUserLabelFilter {
public:
    UserLabelFilter(std::string name, std::string field, std::vector<T> targets)
        : _name(std::move(name)), _field(std::move(field)), _targets(std::move(targets)) {}

    const std::string& Name() const override { return _name; }
    const std::string& Field() const { return _field; }
    const std::vector<T>& Targets() const { return _targets; }
    // The check method by member name (or its number); anything else sets
    // the first member.
    virtual void FilterMethod(std::string_view method) = 0;

protected:
    std::string _name;
    std::string _field;
    std::vector<T> _targets;
};

// Text targets; a target may be absent (null in the file), which makes a
// check that reaches it fail.
class StringLabelFilter final : public UserLabelFilter<std::optional<std::string>> {
public:
    enum class CheckMethod : uint8_t {
        Full = 0,
        LabelContainTarget = 1,
        TargetContainLabel = 2,
        LabelStartWithTarget = 3,
        TargetStartWithLabel = 4
    };

    using UserLabelFilter::UserLabelFilter;

    // Any target satisfies the method, letters compared without case.
    bool CheckPass(const UserLabels& labels) const override;
    void FilterMethod(std::string_view method) override;
    CheckMethod Method() const { return _checkMethod; }

private:
    CheckMethod _checkMethod = CheckMethod::Full;
};

class IntegerLabelFilter final : public UserLabelFilter<int> {
public:
    enum class CheckMethod : uint8_t { Equal = 0, Between = 1, Greater = 2, Less = 3 };

    using UserLabelFilter::UserLabelFilter;

    // Equal: any target; Between: exactly two targets, both bounds
    // exclusive; Greater and Less: against the first target.
    bool CheckPass(const UserLabels& labels) const override;
    void FilterMethod(std::string_view method) override;
    CheckMethod Method() const { return _checkMethod; }

private:
    CheckMethod _checkMethod = CheckMethod::Equal;
};

class UserRule {
public:
    explicit UserRule(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const { return _name; }
    void AddReplacement(const std::string& path, const std::string& replacement) {
        _stringReplacements[path] = replacement;
    }
    // The entry of path (exact), or nothing.
    std::optional<std::string> GetReplacement(const std::string& path) const;

private:
    std::string _name;
    engine::OrderedMap<std::string, std::string> _stringReplacements;
};

class UserGroup {
public:
    int Priority = 0;
    std::string RuleName;

    void AddIncludedFilter(const std::string& name) { _includedFilters.push_back(name); }
    void AddExcludedFilter(const std::string& name) { _excludedFilters.push_back(name); }
    const std::vector<std::string>& IncludedFilters() const { return _includedFilters; }
    const std::vector<std::string>& ExcludedFilters() const { return _excludedFilters; }

private:
    std::vector<std::string> _includedFilters;
    std::vector<std::string> _excludedFilters;
};

// Marks a label getter with the label it computes.
struct UserLabelGetterAttribute {
    const char* Field;
};

struct UserLabelGetter {
    UserLabelGetterAttribute attribute;
    LabelValue (*get)();
};

class UserLabelManager : public Orvel::Singleton::Singleton<UserLabelManager> {
public:
    const UserLabels& Labels() const { return _labels; }
    const UserRule* MatchedRule() const { return _matchedRule.get(); }

    // False (nothing added) for a name already present.
    bool AddFilter(std::shared_ptr<IUserLabelFilter> filter);
    bool AddRule(std::shared_ptr<UserRule> rule);
    void AddGroup(UserGroup group) { _groups.push_back(std::move(group)); }

    // Calls each getter and stores its value under its label, replacing an
    // earlier one; labels not computed keep their values.
    void FetchLabels(std::span<const UserLabelGetter> getters);
    // Every included filter passes and every excluded one fails; a name
    // without a filter fails the match.
    bool CheckMatch(const std::vector<std::string>& included, const std::vector<std::string>& excluded) const;
    // The rule of the passing group with the highest priority (the later in
    // the file on a tie); none when no group passes or its rule is missing.
    void RefreshMatchedRule();
    // Empties labels, filters, rules and groups; the matched rule stays.
    void Clear();
    // The matched rule's replacement of path, else path. Loaders use
    // ResolveConfigPath, which checks the replacement.
    std::string GetReplacement(const std::string& path) const;

private:
    engine::OrderedMap<std::string, std::shared_ptr<IUserLabelFilter>> _filters;
    engine::OrderedMap<std::string, std::shared_ptr<UserRule>> _rules;
    std::vector<UserGroup> _groups;
    UserLabels _labels;
    std::shared_ptr<UserRule> _matchedRule;
};

}  // namespace Orvel::UserLabel
