/*
 * Turns configuration rows into lookup tables for gifts and tests a single gift row against the
 * player's current state. Two registrations let the configuration manager call Init to fill the
 * tables and Clear to empty them. Init only adds to what is there, so Clear has to run before
 * another Init, or stall lists and drop times would be doubled. The lookups read the tables alone,
 * while the condition checks use only the row they are given, the clock and the player's saved
 * records.
 */
#include "src/economy/gift_stalls_ref.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/service.h"
#include "engine/text/number.h"
#include "src/config/config_manager.h"
#include "src/core/logger.h"
#include "src/core/prop_id.h"
#include "src/core/time_utils.h"
#include "src/data/bag.h"
#include "src/data/db.h"
#include "src/economy/economy_services.h"
#include "src/economy/player_manager.h"

namespace {

// Runs during static initialisation, so the lambdas put off touching the singleton until the
// configuration manager calls them.
const auto stallsInit =
    ConfigManager::RegisterDataInit(200, "GiftStallsRef.Init", [] { GiftStallsRef::Instance().Init(); });
const auto stallsClear = ConfigManager::RegisterIndexClear(200, [] { GiftStallsRef::Instance().Clear(); });

// Keeps empty pieces, so the result has one piece more than there are separators and is never
// empty: "1||3" gives "1", "" and "3", and an empty text gives one empty piece. The pieces are
// views into the argument, whose characters must outlive them.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(sep, start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// On failure out keeps its old value, so callers must test the result before using it.
bool ReadInt(std::string_view text, int& out) {
    int32_t value = 0;
    if (!engine::text::TryParseInt(text, value)) return false;
    out = value;
    return true;
}

// An id counts as known when its name differs from its own decimal digits; an id 37 named "37" is
// rejected.
bool IsPropID(int id) { return PropIDName(static_cast<PropID>(id)) != std::to_string(id); }

using Orvel::Time::DateTime;
using Orvel::Time::TimeUtils;

int64_t LocalSeconds(const DateTime& dt) { return TimeUtils::TotalSeconds(dt); }

}  // namespace

// ---- GiftStallsRef ----------------------------------------------------------------

void GiftStallsRef::Init() {
    ConfigManager& config = ConfigManager::Instance();
    if (auto stalls = config.GetConfig<GiftStallsConfig>()) {
        for (const auto& [id, row] : stalls->Rows()) {
            auto byTrigger = _giftStallRef.find(row->TriggerType);
            // The iterator of an ordered_map exposes its mapped value as const, hence value()
            // below for the map that is to be changed.
            if (byTrigger == _giftStallRef.end()) byTrigger = _giftStallRef.insert({row->TriggerType, {}}).first;
            auto& byGrade = byTrigger.value();
            auto list = byGrade.find(row->Stalls);
            // Rows with the same trigger type and grade extend one list, so offer order is row
            // order first, then the order within GiftIds. The list is created before any id is
            // read, so a row without usable ids leaves an empty list rather than no stall.
            if (list == byGrade.end()) list = byGrade.insert({row->Stalls, {}}).first;
            for (std::string_view piece : Split(row->GiftIds, '|')) {
                int giftId = 0;
                // Pieces that are not numbers are dropped without a log: "12|x|15" adds 12 and 15.
                if (ReadInt(piece, giftId)) list.value().push_back(giftId);
            }
        }
    }
    // Hours become seconds, widened to 64 bits before the multiplication; 24 is stored as 86400.
    if (auto giftConst = config.GetConfig<GiftConst>())
        for (int hours : giftConst->GiftStallsDownTime) _downGradeTimes.push_back(static_cast<int64_t>(hours) * 3600);
    if (auto gifts = config.GetConfig<GiftConfig>()) {
        for (const auto& [id, gift] : gifts->Rows()) {
            // Stored before the store id is tested, so a gift with a duplicate store id can still
            // be found by its own id. The store id stays with the first row: if gifts 1 and 2 both
            // name store 7, looking up store 7 gives 1.
            _gifts.insert_or_assign(gift->Id, gift);
            if (_storeGiftRef.contains(gift->StoreId)) {
                Logs::Common()->Error("Duplicate store id in gift config. Gift id {0}, store id {1}.", gift->Id,
                                      gift->StoreId);
                continue;
            }
            _storeGiftRef.insert({gift->StoreId, gift->Id});
        }
    }
}

// Pointers obtained from GetGiftStallIDs dangle after this, while gift rows already handed out
// live on through their shared pointers.
void GiftStallsRef::Clear() {
    _giftStallRef.clear();
    _storeGiftRef.clear();
    _downGradeTimes.clear();
    _gifts.clear();
}

std::shared_ptr<const ::Gift> GiftStallsRef::operator[](int giftId) const {
    auto it = _gifts.find(giftId);
    return it == _gifts.end() ? nullptr : it->second;
}

// The pointer leads into the table itself, so use it at once and do not keep it across a
// configuration load.
const std::vector<int>* GiftStallsRef::GetGiftStallIDs(int triggerType, int grade) const {
    auto byTrigger = _giftStallRef.find(triggerType);
    if (byTrigger == _giftStallRef.end()) return nullptr;
    auto list = byTrigger->second.find(grade);
    return list == byTrigger->second.end() ? nullptr : &list->second;
}

std::optional<std::vector<std::shared_ptr<const ::Gift>>> GiftStallsRef::GetGiftStallGifts(int triggerType,
                                                                                         int grade) const {
    const std::vector<int>* ids = GetGiftStallIDs(triggerType, grade);
    // An unknown stall gives nullopt, but a known stall whose ids all lack rows gives an empty
    // vector.
    if (!ids) return std::nullopt;
    std::vector<std::shared_ptr<const ::Gift>> out;
    for (int id : *ids)
        if (auto gift = (*this)[id]) out.push_back(std::move(gift));
    return out;
}

int GiftStallsRef::GetGiftIDByStoreIndex(int storeIndex) const {
    auto it = _storeGiftRef.find(storeIndex);
    return it == _storeGiftRef.end() ? -1 : it->second;
}

// ---- GiftPropConditionCheck ----------------------------------------------------------

bool GiftPropConditionCheck::CheckGiftInValidTime(const ::Gift& gift) {
    // The round trip through date text drops the time of day, so the windows below are compared by
    // whole days.
    const DateTime today =
        TimeUtils::GetDateTimeByString(TimeUtils::ToStringDate(TimeUtils::LocalNow()), TimeUtils::TimeFormatDate, true);
    // A cell that cannot be read lets the gift through from there on.
    std::vector<int> weekdays;
    for (std::string_view piece : Split(gift.ShowWeek, '|')) {
        int day = 0;
        // Returning here also skips the date windows, not just the weekday test.
        if (!ReadInt(piece, day)) return true;
        weekdays.push_back(day);
    }
    // Only a leading -1 means every day; in "3|-1" the -1 has no such effect. Split yields at
    // least one piece, so front() has an element.
    if (weekdays.front() != -1 &&
        std::find(weekdays.begin(), weekdays.end(), today.time.dayOfWeek) == weekdays.end())
        return false;
    const int64_t now = LocalSeconds(today);
    for (std::string_view piece : Split(gift.ShowTime, '|')) {
        std::vector<std::string_view> window = Split(piece, '-');
        // An empty ShowTime ends up here as one piece without a dash and so sets no date limit.
        if (window.size() < 2) return true;
        const int64_t start = LocalSeconds(TimeUtils::GetDateTimeByString(window[0], TimeUtils::TimeFormatDate, true));
        const int64_t end = LocalSeconds(TimeUtils::GetDateTimeByString(window[1], TimeUtils::TimeFormatDate, true));
        // The end date is excluded: a window from the 3rd to the 5th admits the 3rd and the 4th.
        if (start <= now && now < end) return true;
    }
    return false;
}

bool GiftPropConditionCheck::CheckGiftInValidCondition(const ::Gift& gift) {
    // Every condition must hold. Pieces without a colon and types other than 1 and 5 are passed
    // over, so an empty text lets the gift through.
    for (std::string_view piece : Split(gift.PopConditions, '|')) {
        std::vector<std::string_view> parts = Split(piece, ':');
        if (parts.size() < 2) continue;
        int type = 0, value = 0;
        if (!ReadInt(parts[0], type) || !ReadInt(parts[1], value)) {
            Logs::Common()->Error("Gift {0}: the condition \"{1}\" is not two numbers", gift.Id, std::string(piece));
            return false;
        }
        if (type == 1 && PlayerManager::Instance().MaxPassedLevel() < value) return false;
        // With 5:3, two play days fail and three pass, provided nothing was ever paid. A missing
        // track record counts as zero days, a missing user record as not having paid.
        if (type == 5) {
            const int days = DB::Track ? DB::Track->PlayDays() : 0;
            const bool paid = DB::User && DB::User->TotalConsume() > 0;
            if (days < value || paid) return false;
        }
    }
    return true;
}

// The first entry that matches decides. This is not a pure query, because a match on a zero entry
// adds the gift to the pool, so call it once per level start.
bool GiftPropConditionCheck::CheckGiftInValidLevelCondition(const ::Gift& gift, bool isNew) {
    if (gift.PopLevelCondition.empty() || !DB::User) return false;
    const int current = DB::User->GetCurrentLevel();
    const int fails = DB::User->LevelFailCount();
    for (const auto& [level, value] : gift.PopLevelCondition) {
        // A negative value applies from its level upwards, whatever isNew says, and needs the
        // exact number of fails: (20, -3) matches at level 25 with 3 fails but not with 4.
        if (value < 0 && current >= level) {
            if (fails == -value) return true;
            continue;
        }
        if (current != level) continue;
        if (isNew) {
            if (value == 0) {
                engine::Service<IGiftManager>::Get().LevelGiftPoolAdd(gift.Id);
                return true;
            }
            continue;
        }
        // A positive value counts only at its own level and only on a replay, again with exactly
        // that many fails.
        if (value != 0 && fails == value) return true;
    }
    return false;
}

// One short prop is enough. For a count of 3, holding 2 matches and holding 3 does not; without a
// bag the player holds 0 of everything.
bool GiftPropConditionCheck::CheckPopItemCondition(const ::Gift& gift) {
    for (const auto& [id, count] : gift.PopItemCondition) {
        if (!IsPropID(id)) continue;
        const int held = DB::Bag ? DB::Bag->GetProp(static_cast<PropID>(id)) : 0;
        if (held < count) return true;
    }
    return false;
}
