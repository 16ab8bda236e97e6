#include "src/data/records_progress.h"

#include "engine/time/clock.h"
#include "src/data/assemble_db.h"

namespace DataCenter {

DateTime LocalNowDateTime() { return DateTime{engine::Clock::LocalNow(), DateTime::Kind::Local}; }

DC_RECORD_DEFINE(ITrack, DC_FIELDS_ITrack)
DC_RECORD_DEFINE(IOther, DC_FIELDS_IOther)
DC_RECORD_DEFINE(ITmp, DC_FIELDS_ITmp)
DC_RECORD_DEFINE(ISettings, DC_FIELDS_ISettings)
DC_RECORD_DEFINE(IAchieve, DC_FIELDS_IAchieve)
DC_RECORD_DEFINE(ITeam, DC_FIELDS_ITeam)

std::string AchieveTypeName(AchieveType type) {
    switch (type) {
        case AchieveType::LoginDays:
            return "LoginDays";
        case AchieveType::ContinuousLoginDays:
            return "ContinuousLoginDays";
        case AchieveType::MaxLevel:
            return "MaxLevel";
        case AchieveType::MaxRepeatLevel:
            return "MaxRepeatLevel";
        case AchieveType::StarNum:
            return "StarNum";
        case AchieveType::StarNumPerLevel:
            return "StarNumPerLevel";
        case AchieveType::BatterNum:
            return "BatterNum";
        case AchieveType::UsePropNum:
            return "UsePropNum";
        case AchieveType::UseTipsNum:
            return "UseTipsNum";
        case AchieveType::FreezeNum:
            return "FreezeNum";
        case AchieveType::CancelNum:
            return "CancelNum";
        case AchieveType::RandomNum:
            return "RandomNum";
        case AchieveType::TotalModel:
            return "TotalModel";
        case AchieveType::SpecifyModel:
            return "SpecifyModel";
    }
    return std::to_string(static_cast<int>(type));
}

namespace {
template <class Dict>
typename Dict::mapped_type EntryOr(const Dict& dict, const std::string& key) {
    auto it = dict.find(key);
    return it == dict.end() ? typename Dict::mapped_type{} : it->second;
}
}  // namespace

int Achieve::GetReachData(AchieveType type) const { return EntryOr(reachDatas, AchieveTypeName(type)); }
void Achieve::SetReachData(AchieveType type, int value) { SetReachDatas(AchieveTypeName(type), value); }
int Achieve::GetAchiveData(int cfgId) const { return EntryOr(achieveDatas, std::to_string(cfgId)); }
void Achieve::SetAchieveData(int cfgId, int level) { SetAchieveDatas(std::to_string(cfgId), level); }
bool Achieve::GetTipsData(int cfgId) const { return EntryOr(tipsDatas, std::to_string(cfgId)); }
void Achieve::SetTipsData(int cfgId, bool bIsNotshow) { SetTipsDatas(std::to_string(cfgId), bIsNotshow); }

void Tmp::SetSelfTotalRank(int rank) {
    if (rank > 0 && rank != totalRank) TotalRank(rank);
}

void Tmp::SetSelfMonthRank(int rank) {
    if (rank > 0 && rank != monthRank) MonthRank(rank);
}

}  // namespace DataCenter
