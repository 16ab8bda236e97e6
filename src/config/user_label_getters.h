// The game's side of the user segments: the label values (UserLabelGetters),
// the stored install campaign, percentage bucket and organic flag, the
// reader of the segment file "config/json/UserGroupConfig"
// (UserLabelConfigLoader), and the labels as analytics user properties.
//
//   UserLabelGetters::SetCampaign("spring");   // kept only while none is stored
//   UserLabelGetters::Fetch();                 // every label into UserLabelManager
//   SendLabelUserProperties();                 // "Label_region", ..., "group"
//
// The player records and the analytics facade are other modules; the
// getters read the records through IUserLabelRecords (the data layer's,
// installed at start-up) and the properties go out through
// ILabelAnalytics. Until the analytics module installs its own, the
// properties are not sent.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "src/config/user_label.h"

namespace Orvel::UserLabel {

// What the label getters read of the player records and the platform.
class IUserLabelRecords {
public:
    virtual ~IUserLabelRecords() = default;
    virtual bool IsPayingUsers() const { return false; }
    virtual bool AdFree() const { return false; }
    virtual int ReviveTimes() const { return 0; }
    virtual int MaxPassedLevel() const { return 0; }
    virtual double PayTotalMoney() const { return 0; }
    virtual int BuyNum() const { return 0; }
    // Local "yyyyMMddHHmmss" of the last purchase; empty when none.
    virtual std::string BuyInterval() const { return {}; }
    // The Android layer's country code; empty when it gives none.
    virtual std::string CountryCode() const { return {}; }
};

// Where the label user properties go: one user-property set.
class ILabelAnalytics {
public:
    virtual ~ILabelAnalytics() = default;
    virtual void UserSet(const std::vector<std::pair<std::string, std::string>>& /*properties*/) {}
};

class UserLabelGetters {
public:
    UserLabelGetters() = delete;

    static LabelValue GetRegionLabel();
    static LabelValue GetPaidLabel();
    static LabelValue GetNoPaidLabel();
    static LabelValue GetCostLevelLabel();
    static LabelValue GetReviveTimeLabel();
    static LabelValue GetCostTimeLabel();
    static LabelValue GetPassLevelLabel();
    static LabelValue GetPlatformLabel();
    static LabelValue GetAdFreeLabel();
    static LabelValue GetCampaignLabel();
    static LabelValue GetPercentageLabel();
    static LabelValue GetOrganicLabel();

    // Every getter with its label, in order.
    static std::span<const UserLabelGetter> Getters();
    static void Fetch();

    // "UserGroup.Campaign": set only while the stored text is blank.
    static std::string Campaign();
    static void SetCampaign(const std::string& campaign);
    // "UserGroup.Percentage": "Per-5" ... "Per-100", drawn once.
    static std::string Percentage();
    static void SetPercentage(const std::string& percentage);
    // "UserGroup.Organic".
    static bool Organic();
    static void SetOrganic(bool organic);

    // Null puts the new-player records back.
    static void SetRecords(std::shared_ptr<IUserLabelRecords> records);
    static void SetAnalytics(std::shared_ptr<ILabelAnalytics> analytics);
    static ILabelAnalytics* Analytics();
};

// Debug overrides of the labels that the debug tools store under "GM_"
// followed by a label name. The label getters do not read them.
//
//   auto [set, level] = GMUserLabelGetters::GetGmUserLabel<int>("pass_level");
class GMUserLabelGetters {
public:
    GMUserLabelGetters() = delete;

    // True and the value when the stored text is not empty and converts to
    // T (a text as is; numbers in the device's culture, with surrounding
    // blanks; "true" or "false" in any letter case); else false and T's
    // default. T: std::string, int32_t, int64_t, float, double or bool.
    template <class T>
    static std::pair<bool, T> GetGmUserLabel(const std::string& key) {
        T value{};
        if (!Convert(Stored(key), value)) return {false, T{}};
        return {true, value};
    }

private:
    static std::string Stored(const std::string& key);
    static bool Convert(const std::string& text, std::string& out);
    static bool Convert(const std::string& text, int32_t& out);
    static bool Convert(const std::string& text, int64_t& out);
    static bool Convert(const std::string& text, float& out);
    static bool Convert(const std::string& text, double& out);
    static bool Convert(const std::string& text, bool& out);
};

class UserLabelConfigLoader {
public:
    // Filters, then groups, then rules of the segment file, in file order.
    // The first error (no file, a missing list, a group without one of its
    // filter lists, a target that is no number, a repeated name, a value of
    // the wrong kind) ends the reading with an engine log line; what was
    // added before it stays.
    static void LoadConfig();
};

// "Label_" + name = the value as text (empty for no value), for every label
// in its order, then "group" = the matched rule's name (empty when none).
std::vector<std::pair<std::string, std::string>> LabelUserProperties();
// The properties above as one user-property set.
void SendLabelUserProperties();

}  // namespace Orvel::UserLabel
