/*
 * Holds the table code that goes beyond reading plain cells: a cell that is either a keyword or a
 * date, the grouping of activity rows, and the correction of negative weights. The cell reader
 * hands its text to StartInfo::Parse, CheckRow edits a row in place, and PostProcess builds groups
 * from the finished rows for GetGroup to serve. The groups share the row objects with the table
 * instead of copying them, so they must be rebuilt whenever the rows change.
 */
#include "src/config/config_tables.h"

#include <algorithm>
#include <map>

#include "src/core/logger.h"

// The keyword must match exactly, including case and spaces; any other text is taken as a date.
// For "default" the OpenTime keeps its initial value, so test IsDefault before using it.
ShortBattlePassOpenInfo::StartInfo ShortBattlePassOpenInfo::StartInfo::Parse(std::string_view text) {
    StartInfo info;
    if (text == "default") {
        info.IsDefault = true;
        return info;
    }
    info.OpenTime = Orvel::Time::TimeUtils::GetDateTimeByString(text, Orvel::Time::TimeUtils::TimeFormatDate, false);
    // Only the kind is set here; the date and time read from the text are not shifted.
    info.OpenTime.kind = Orvel::Time::DateTimeKind::Utc;
    return info;
}

void VictoriesActivityConfigProcessed::PostProcess() {
    // Makes a repeated call rebuild the groups instead of adding them a second time.
    _groups.clear();
    // The map puts the groups in ascending order of Group. Rows with groups 5, 2, 5 give two
    // groups: position 0 holds group 2 and position 1 holds group 5.
    std::map<int, std::vector<std::shared_ptr<const VictoriesActivity>>> byGroup;
    for (const auto& entry : Rows()) byGroup[entry.second->Group].push_back(entry.second);
    for (auto& entry : byGroup) {
        auto& rows = entry.second;
        // A stable sort keeps rows with equal Condition in the order in which Rows gave them.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a->Condition < b->Condition; });
        _groups.push_back(std::move(rows));
    }
}

// The index is a position in the sorted groups, not a Group value, and it wraps round in both
// directions. The returned reference is valid until PostProcess runs again.
const std::vector<std::shared_ptr<const VictoriesActivity>>& VictoriesActivityConfigProcessed::GetGroup(
    int index) const {
    // Static, so the reference returned for an empty table stays valid. The early return also
    // keeps the modulo below from dividing by zero.
    static const std::vector<std::shared_ptr<const VictoriesActivity>> kNone;
    if (_groups.empty()) return kNone;
    int n = GroupCount();
    // In C++ the remainder of a negative number is negative or zero, hence the added n. With n =
    // 3, index 4 gives 1, and index -1 gives -1, then 2.
    return _groups[static_cast<size_t>(((index % n) + n) % n)];
}

namespace {

void ZeroNegativeWeight(int& weight, int line, std::string_view column) {
    if (weight >= 0) return;
    Logs::Common()->Warning("{0} line {1}: negative weight {2} in {3} is read as 0", DifficultyLevelConfig::ConfigName,
                            line, weight, column);
    weight = 0;
}

// Entries are zeroed in place and not removed, so the positions keep their meaning: 3, -2, 0
// becomes 3, 0, 0 with one warning.
void ZeroNegativeWeights(IntList& weights, int line, std::string_view column) {
    for (int& w : weights) ZeroNegativeWeight(w, line, column);
}

}  // namespace

// Corrects the row before it is used, so that code reading these columns need not handle negative
// weights. The line number serves the log alone. A new weight column needs its own call here.
void DifficultyLevelConfig::CheckRow(RowType& row, int line) {
    ZeroNegativeWeight(row.InitNewWeight, line, "InitNewWeight");
    ZeroNegativeWeight(row.InitDoubleWeight, line, "InitDoubleWeight");
    ZeroNegativeWeight(row.InitSingleWeight, line, "InitSingleWeight");
    ZeroNegativeWeights(row.DoubleWeights, line, "DoubleWeights");
    ZeroNegativeWeights(row.SingleWeights, line, "SingleWeights");
    ZeroNegativeWeights(row.NewWeights, line, "NewWeights");
    ZeroNegativeWeights(row.SinglePushDoubleWeights, line, "SinglePushDoubleWeights");
    ZeroNegativeWeights(row.SinglePushSingleWeights, line, "SinglePushSingleWeights");
    ZeroNegativeWeights(row.SinglePushNewWeights, line, "SinglePushNewWeights");
}

namespace Orvel::CSVConfig {

// The overload is chosen by the type of out, which lets the table reader fill this field like any
// other cell. The cell's place is not used.
void ReadCell(std::string_view cell, ShortBattlePassOpenInfo::StartInfo& out, const CellPlace&) {
    out = ShortBattlePassOpenInfo::StartInfo::Parse(cell);
}

}  // namespace Orvel::CSVConfig
