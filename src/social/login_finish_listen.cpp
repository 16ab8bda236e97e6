/*
 * Settles which copy of the player data survives once a login has delivered its document.
 * _DownloadDoc first turns the document into one typed copy per local record, kept in _dict_cls
 * with three maps beside it that tell how each entry was read, and then picks a branch by local
 * progress and platform. TakeServerCopy, GuestMerge and OpenComparison work from these maps, so
 * they need that parse to have run. The comparison is answered later through OnComparisonChosen,
 * which either takes the server copy or uploads the device's.
 */
#include "src/social/login_finish_listen.h"

#include <algorithm>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/json/json.h"
#include "src/core/dispatcher_mgr.h"
#include "src/data/db.h"
#include "src/economy/startup_neighbours.h"
#include "src/gameplay/level_end_neighbours.h"
#include "src/service/data_center_login_mgr.h"
#include "src/social/account_panels.h"
#include "src/ui/common_boxes.h"
#include "src/ui/scene_mgr.h"

using namespace DataCenter;

namespace {

void ShowTip(const std::string& languageKey) {
    if (auto* tip = SceneMgr::AddNode<TipView>("Prefabs/TipView", 5)) tip->SetTextInfo(languageKey);
}

}  // namespace

// Looks for the named object first, so a repeated call returns the existing listener. An object of
// that name without the component does not count, and a new one is made.
LoginFinishListen* LoginFinishListen::Create() {
    if (engine::GameObject* go = engine::FindObject(kObjectName))
        if (auto* l = go->GetComponent<LoginFinishListen>()) return l;
    engine::GameObject* go = engine::GameObject::Create(kObjectName);
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<LoginFinishListen>();
}

void LoginFinishListen::Start() {
    DispatcherMgr::OnG("LoginFinishReadData", this, &LoginFinishListen::LoginFinishReadData);
}

// Undoes the registration of Start with the same event, object and method, so that the dispatcher
// does not call a destroyed component.
void LoginFinishListen::OnDestroy() {
    DispatcherMgr::OffG("LoginFinishReadData", this, &LoginFinishListen::LoginFinishReadData);
}

// Null unless the document held the record in a readable form. _DownloadDoc files a default record
// for the others too, and the _present check keeps those defaults out of the guest merge.
template <class T>
const T* LoginFinishListen::Online(const std::string& name) const {
    auto present = _present.find(name);
    if (present == _present.end() || !present->second) return nullptr;
    auto it = _dict_cls.find(name);
    return it == _dict_cls.end() ? nullptr : it->second.As<T>();
}

// Two conditions must hold: the raw entry names the field, and the field list of T marks it as
// Remote. A field name that T does not list gives false.
template <class T>
bool LoginFinishListen::ServerHolds(const std::string& name, std::string_view field) const {
    auto entry = _entries.find(name);
    if (entry == _entries.end() || !entry->second.is_object() || !entry->second.contains(std::string(field))) return false;
    for (const auto& f : T::FieldList())
        if (f.name == field) return f.policy.kPut == DBPutType::Remote;
    return false;
}

void LoginFinishListen::LoginFinishReadData(const Json& data) {
    // A value that is no object is treated like an empty one: the service has nothing, so the
    // device's data goes up.
    if (data.is_object() && !data.empty()) {
        _DownloadDoc(data);
    } else {
        _UploadDoc();
    }
    // Sent as soon as the branch above returns. With the comparison dialog open it does not wait
    // for the player's choice.
    DispatcherMgr::Emit("Guest_Login", GuestLoginState::Success);
}

// The account is refreshed before the upload so that the uploaded record already carries the
// login. This is also the path of a player who keeps the device's copy.
void LoginFinishListen::_UploadDoc() {
    if (DB::Account) DB::Account->RefreshAccount();
    DispatcherMgr::Emit("Update_UserData");
    DataManager::I().UploadDataAllToRemote();
    SceneMgr::CloseWaiting();
}

void LoginFinishListen::_DownloadDoc(const Json& data) {
    // The four maps describe one download and are cleared together, so that nothing of an earlier
    // one mixes with it.
    _dict_cls.clear();
    _present.clear();
    _unreadable.clear();
    _entries.clear();
    for (auto it = DataManager::I().DictCls().begin(); it != DataManager::I().DictCls().end(); ++it) {
        IAssembleDB& store = *it->second;
        const std::string& name = it->first;
        RecordCopy copy;
        bool present = false;
        if (const Json* entry = engine::json::Find(data, name)) {
            _entries.insert({name, *entry});
            // An entry that is no object never reaches the reader. Its copy stays empty, so it is
            // marked unreadable just like an entry the reader turns down.
            if (entry->is_object()) copy = store.ReadRemoteCopy(engine::json::Dump(*entry));
            present = static_cast<bool>(copy);
            if (!present) _unreadable.insert({name, true});
        }
        // Gives each store some copy, at worst a default one, while _present stays false for it.
        if (!copy) copy = store.Create();
        _dict_cls.insert({name, std::move(copy)});
        _present.insert({name, present});
    }
    // The highest passed level alone decides whether there is local progress, and a missing User
    // record counts as none.
    const int passed = DB::User ? DB::User->MaxPassedLevel() : 0;
    if (passed == 0) {
        TakeServerCopy();
        FinishingSteps();
        SceneMgr::CloseWaiting();
    } else if (DataCenterLoginMgr::I().GetPlatformID() == -1) {
        GuestMerge();
        FinishingSteps();
        SceneMgr::CloseWaiting();
    } else {
        OpenComparison();
        SceneMgr::CloseWaiting();
    }
}

// A record the document lacks takes its defaults; one whose entry does not
// read as a record keeps the device's values.
void LoginFinishListen::TakeServerCopy() {
    // Groups the writes of the loop, so that a kill midway does not leave some records replaced
    // and others not. It stays open until the method returns.
    engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
    for (auto it = DataManager::I().DictCls().begin(); it != DataManager::I().DictCls().end(); ++it) {
        IAssembleDB& store = *it->second;
        auto copy = _dict_cls.find(it->first);
        if (copy == _dict_cls.end()) continue;
        // For these _dict_cls holds just a default record, and storing it would wipe the device's
        // values.
        if (_unreadable.count(it->first)) continue;
        store.SetData(copy->second);
        store.WriteLocalData();
    }
    DispatcherMgr::Emit("AccountDataSynced");
}

void LoginFinishListen::GuestMerge() {
    engine::PrefStore::Batch together(engine::Service<engine::PrefStore>::Get());
    if (const Bag* o = Online<Bag>("Bag"); o && DB::Bag) {
        // Walks the server's keys: 3 on the device against 5 on the server becomes 5, while 7
        // against 5 stays 7. Props found only on the device are not touched.
        for (const auto& [key, count] : o->Prop()) {
            auto local = DB::Bag->Prop().find(key);
            if (local == DB::Bag->Prop().end() || local->second < count) DB::Bag->SetProp(key, count);
        }
        // A time already set on the device wins; the server's is taken only where the device has
        // 0.
        if (DB::Bag->EnergyUnlimitedUTCTime() == 0) DB::Bag->EnergyUnlimitedUTCTime(o->EnergyUnlimitedUTCTime());
        DB::Bag->IsGetNoviceProp(o->IsGetNoviceProp());
    }
    if (const Account* o = Online<Account>("Account"); o && DB::Account) {
        // An empty server name must not blank the one on the device.
        if (!o->Name().empty()) DB::Account->Name(o->Name());
    }
    if (const Chest* o = Online<Chest>("Chest"); o && DB::Chest) {
        DB::Chest->Id(std::max(DB::Chest->Id(), o->Id()));
        DB::Chest->Num(std::max(DB::Chest->Num(), o->Num()));
        DB::Chest->IdLv(std::max(DB::Chest->IdLv(), o->IdLv()));
    }
    if (const User* o = Online<User>("User"); o && DB::User) {
        User& u = *DB::User;
        u.AdFree(u.AdFree() || o->AdFree());
        u.IsPayingUsers(u.IsPayingUsers() || o->IsPayingUsers());
        u.FirstConsumeLv(std::max(u.FirstConsumeLv(), o->FirstConsumeLv()));
        u.TotalConsume(std::max(u.TotalConsume(), o->TotalConsume()));
        u.DifficultyLevel(std::max(u.DifficultyLevel(), o->DifficultyLevel()));
        u.SumStar(std::max(u.SumStar(), o->SumStar()));
        u.MaxPassedLevel(std::max(u.MaxPassedLevel(), o->MaxPassedLevel()));
        // The same rule as for the bag, month by month: a month the device lacks is added,
        // otherwise the larger star count stays.
        for (const auto& [key, stars] : o->MonthIssueSumStar()) {
            auto local = u.MonthIssueSumStar().find(key);
            if (local == u.MonthIssueSumStar().end() || local->second < stars) u.SetMonthIssueSumStar(key, stars);
        }
    }
    if (const BattlePass* o = Online<BattlePass>("BattlePass"); o && DB::BattlePass) {
        BattlePass& b = *DB::BattlePass;
        b.UnlockLevel(o->UnlockLevel());
        b.KeyCount(o->KeyCount());
        b.GottenIds(o->GottenIds());
        b.SendTeamReward(o->SendTeamReward());
        b.IsBought(o->IsBought());
        b.IsBeenGuided(o->IsBeenGuided());
        b.IsGetUltimateReward(o->IsGetUltimateReward());
        b.RewardsPool(o->RewardsPool());
        b.ShortIssue(o->ShortIssue());
    }
    if (const DataCenter::TreasureChain* o = Online<DataCenter::TreasureChain>("TreasureChain"); o && DB::TreasureChain) {
        // The chain's record stays on the device: what the document lacks is not a reset.
        const std::string chain = "TreasureChain";
        // The raw entry is asked because the typed copy cannot tell a field the document left out
        // from one that holds the default value.
        if (ServerHolds<DataCenter::ITreasureChain>(chain, "lastTimeOpenIssues"))
            DB::TreasureChain->LastTimeOpenIssues(o->LastTimeOpenIssues());
        if (ServerHolds<DataCenter::ITreasureChain>(chain, "hasReceivedIndex"))
            DB::TreasureChain->HasReceivedIndex(o->HasReceivedIndex());
        if (ServerHolds<DataCenter::ITreasureChain>(chain, "isAutoEjectedDialog"))
            DB::TreasureChain->IsAutoEjectedDialog(o->IsAutoEjectedDialog());
    }
    if (const StarActivity* o = Online<StarActivity>("StarActivity"); o && DB::StarActivity) {
        StarActivity& s = *DB::StarActivity;
        s.StarCount(o->StarCount());
        s.IsAutoEjectedDialog(o->IsAutoEjectedDialog());
        s.CurrentIssues(o->CurrentIssues());
        s.RankLevelBig(o->RankLevelBig());
        s.RankLevelSmall(o->RankLevelSmall());
        s.IsGetReward(o->IsGetReward());
        s.IsGetJoinReward(o->IsGetJoinReward());
        s.AddPointTime(o->AddPointTime());
    }
    // Runs whether or not the document held a StarActivity record, and after the fields above are
    // set, so that the manager works from the merged values.
    auto& stars = engine::Service<Orvel::Tessarine::GamePlay::IStarActivityManager>::Get();
    stars.RefreshActivity(false);
    stars.UpdateRankConfig();
    stars.ChangePlayerInfo();
    if (const AdRewardBox* o = Online<AdRewardBox>("AdRewardBox"); o && DB::AdRewardBox) {
        AdRewardBox& a = *DB::AdRewardBox;
        a.TimeStamp(o->TimeStamp());
        a.OpenLevel(o->OpenLevel());
        a.IdList.Clear(true);
        // The copy has no store: its list view is not bound, so read the
        // copy through its JSON.
        Json ids = o->ToJson()["idList"];
        // Elements that are no integers are skipped, and a missing or malformed list adds nothing.
        if (ids.is_array())
            for (const Json& id : ids)
                if (id.is_number_integer()) a.IdList.Add(id.get<int32_t>());
        // Reached with an empty list when the document's list was empty, absent or without
        // integers; the manager is then told to update.
        if (a.IdList.Count() == 0) engine::Service<IAdRewardBoxManager>::Get().UpdateInfo();
    }
    DispatcherMgr::Emit("AccountDataSynced");
}

// The copies come straight from _dict_cls and not through Online, so a record the document lacked
// is passed with its default values.
void LoginFinishListen::OpenComparison() {
    engine::Ref<LoginFinishListen> self(this);
    InitUserInfoComparisonSet::Open(
        _dict_cls["Account"].As<Account>(), _dict_cls["User"].As<User>(), _dict_cls["Bag"].As<Bag>(),
        [self](bool online) {
            if (LoginFinishListen* l = self.get()) l->OnComparisonChosen(online);
        },
        [] {
            // Closed without a choice: neither copy was applied, so the new
            // login must not stay in place (its uploads would write the
            // device's data over the service's copy).
            const int platform = DataCenterLoginMgr::I().GetPlatformID();
            // The platform is read before signing out, so that the test below sees the login that
            // is being dropped.
            DataCenterLoginMgr::I().SignOut(false);
            if (platform == -1) DispatcherMgr::Emit("Guest_Login_Fail");
        });
}

// Keeping the device's copy needs no FinishingSteps: _UploadDoc refreshes the account itself,
// which leaves the tip to show.
void LoginFinishListen::OnComparisonChosen(bool online) {
    if (online) {
        TakeServerCopy();
        FinishingSteps();
    } else {
        _UploadDoc();
        ShowTip("Language839");
    }
}

// Runs once the records are in place. The sync event goes out again here, although the merge or
// the server copy has already sent it, because RefreshAccount may have changed the account since.
void LoginFinishListen::FinishingSteps() {
    if (DB::Account) DB::Account->RefreshAccount();
    DataCenterLoginMgr::I().UpdateDataAll();
    DispatcherMgr::Emit("AccountDataSynced");
    ShowTip("Language839");
}
