#include "src/data/db.h"

#include <memory>
#include <vector>

#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "src/core/time_manager.h"

DataCenter::Team* DB::Team = nullptr;
DataCenter::AdRewardBox* DB::AdRewardBox = nullptr;
DataCenter::Track* DB::Track = nullptr;
DataCenter::StarActivity* DB::StarActivity = nullptr;
DataCenter::StarRankingActivity* DB::StarRankingActivity = nullptr;
DataCenter::User* DB::User = nullptr;
DataCenter::ConsecutiveFailuresGift* DB::ConsecutiveFailuresGift = nullptr;
DataCenter::Account* DB::Account = nullptr;
DataCenter::Achieve* DB::Achieve = nullptr;
DataCenter::Bag* DB::Bag = nullptr;
DataCenter::Tmp* DB::Tmp = nullptr;
DataCenter::TreasureChain* DB::TreasureChain = nullptr;
DataCenter::Other* DB::Other = nullptr;
DataCenter::Chest* DB::Chest = nullptr;
DataCenter::StoreMultipleActivity* DB::StoreMultipleActivity = nullptr;
DataCenter::VictoriesActivity* DB::VictoriesActivity = nullptr;
DataCenter::AdsData* DB::AdsData = nullptr;
DataCenter::BattlePass* DB::BattlePass = nullptr;
DataCenter::GiftStalls* DB::GiftStalls = nullptr;
DataCenter::Settings* DB::Settings = nullptr;
DataCenter::Booster* DB::Booster = nullptr;
DataCenter::GoldBlock* DB::GoldBlock = nullptr;

namespace {

// The records of the registry Clear emptied: the fields keep pointing at
// them until Init has made their successors.
std::vector<std::unique_ptr<DataCenter::IAssembleDB>>& Retired() {
    static std::vector<std::unique_ptr<DataCenter::IAssembleDB>> retired;
    return retired;
}

void NullFields() {
    DB::Team = nullptr;
    DB::AdRewardBox = nullptr;
    DB::Track = nullptr;
    DB::StarActivity = nullptr;
    DB::StarRankingActivity = nullptr;
    DB::User = nullptr;
    DB::ConsecutiveFailuresGift = nullptr;
    DB::Account = nullptr;
    DB::Achieve = nullptr;
    DB::Bag = nullptr;
    DB::Tmp = nullptr;
    DB::TreasureChain = nullptr;
    DB::Other = nullptr;
    DB::Chest = nullptr;
    DB::StoreMultipleActivity = nullptr;
    DB::VictoriesActivity = nullptr;
    DB::AdsData = nullptr;
    DB::BattlePass = nullptr;
    DB::GiftStalls = nullptr;
    DB::Settings = nullptr;
    DB::Booster = nullptr;
    DB::GoldBlock = nullptr;
    Retired().clear();
}

// The records are owned by the servlet; the reset drops both.
const bool kFieldsReset = (engine::RegisterReset(NullFields), true);

// Stores the new record in its field; false (field untouched) on a taken name.
template <class T>
bool CreateInto(T*& field) {
    T* record = DB::Servlet().Create<T>();
    if (!record) return false;
    field = record;
    return true;
}

}  // namespace

DataCenter::DataManager& DB::Servlet() { return DataCenter::DataManager::I(); }

bool DB::Init() {
    bool ok = CreateInto(Team) && CreateInto(AdRewardBox) && CreateInto(Track) && CreateInto(StarActivity) &&
              CreateInto(StarRankingActivity) && CreateInto(User) && CreateInto(ConsecutiveFailuresGift) &&
              CreateInto(Account) && CreateInto(Achieve) && CreateInto(Bag) && CreateInto(Tmp) &&
              CreateInto(TreasureChain) && CreateInto(Other) && CreateInto(Chest) &&
              CreateInto(StoreMultipleActivity) && CreateInto(VictoriesActivity) && CreateInto(AdsData) &&
              CreateInto(BattlePass) && CreateInto(GiftStalls) && CreateInto(Settings) && CreateInto(Booster) &&
              CreateInto(GoldBlock);
    // The server-time request sends the account's token.
    Orvel::Time::TimeManager::AccountToken() = [] { return DB::Account ? DB::Account->Token() : std::string(); };
    // A failed Init may have left a field on an old record.
    if (ok) Retired().clear();
    return ok;
}

void DB::Clear() {
    auto& records = Servlet().DictCls();
    for (auto it = records.begin(); it != records.end(); ++it) Retired().push_back(std::move(it.value()));
    records.clear();
}
