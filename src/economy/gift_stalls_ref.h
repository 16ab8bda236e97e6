// The gift catalogue: the "Gift" rows by id and by the store row that sells
// them, the "GiftStalls" rows as gift-id lists per trigger type and grade,
// and the grade-drop times of GiftConst; rebuilt after every configuration
// load.
//
//   const std::vector<int>* ids = GiftStallsRef::Instance().GetGiftStallIDs(
//       static_cast<int>(GiftTriggerType::EnergyProp), grade);          // null: no stall
//   std::shared_ptr<const Gift> gift = GiftStallsRef::Instance()[giftId];
//
// GiftPropConditionCheck holds the four rules that decide whether a gift
// may be offered now: its weekdays and date windows (local time), the
// player conditions, the level conditions and the prop shortage. They never
// fail outward: a cell that cannot be read makes the time rule true and the
// three others false.
//
//   if (GiftPropConditionCheck::CheckGiftInValidTime(*gift) &&
//       GiftPropConditionCheck::CheckGiftInValidCondition(*gift)) ...
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/ordered_map.h"
#include "src/config/config_tables.h"
#include "src/core/singleton.h"

class GiftStallsRef : public Orvel::Singleton::Singleton<GiftStallsRef> {
public:
    void Init();
    void Clear();
    std::shared_ptr<const ::Gift> operator[](int giftId) const;
    // The stall's gift ids in offer order; null without that stall.
    const std::vector<int>* GetGiftStallIDs(int triggerType, int grade) const;
    // The stall's gift rows in offer order, ids without a row skipped; none
    // without that stall.
    std::optional<std::vector<std::shared_ptr<const ::Gift>>> GetGiftStallGifts(int triggerType, int grade) const;
    // The gift sold by that store row, or -1.
    int GetGiftIDByStoreIndex(int storeIndex) const;
    // Seconds without a purchase after which the grade drops, per grade.
    const std::vector<int64_t>& DownGradeTimes() const { return _downGradeTimes; }

private:
    tsl::ordered_map<int, tsl::ordered_map<int, std::vector<int>>> _giftStallRef;
    tsl::ordered_map<int, int> _storeGiftRef;
    std::vector<int64_t> _downGradeTimes;
    tsl::ordered_map<int, std::shared_ptr<const ::Gift>> _gifts;
};

class GiftPropConditionCheck {
public:
    GiftPropConditionCheck() = delete;

    // Today's weekday is listed in ShowWeek (-1 first: every day) and today
    // lies in one of the ShowTime windows.
    static bool CheckGiftInValidTime(const ::Gift& gift);
    // PopConditions: 1:n from n passed levels on; 5:n from the n-th play
    // day on, for a player who never paid.
    static bool CheckGiftInValidCondition(const ::Gift& gift);
    // PopLevelCondition at the current level; isNew: played for the first
    // time. A level's (k, 0) entry also puts the gift into the level-gift
    // pool of the gift manager.
    static bool CheckGiftInValidLevelCondition(const ::Gift& gift, bool isNew);
    // The bag holds fewer than a PopItemCondition count of its prop.
    static bool CheckPopItemCondition(const ::Gift& gift);
};
