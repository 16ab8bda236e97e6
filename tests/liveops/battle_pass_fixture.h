// A battle pass on injected clocks: the constants and tables of the tests,
// the player records, and a server clock synchronised on demand to the
// device's UTC clock.
//
//   PassFixture f;                                  // 5 March 2026 12:00 UTC
//   f.Load(kLadder4);                               // issue rows and ladder
//   f.Sync();  BattlePassManager::Instance().TrySetNewIssue();
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/time/clock.h"
#include "src/core/time_manager.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"
#include "src/liveops/battle_pass/battle_pass_controller.h"
#include "src/liveops/battle_pass/battle_pass_manager.h"
#include "tests/support/config_fixture.h"
#include "tests/support/world.h"

namespace passtest {

// Answers with the device's UTC clock of the moment.
class DeviceServerTime final : public Orvel::Time::IServerTimeRequest {
public:
    void Send(engine::Delegate<void(const Orvel::Time::ServerTimeReply&)> done) override {
        done({true, Orvel::Time::TimeUtils::ToStringFull(Orvel::Time::TimeUtils::UtcNow())});
    }
};

// Levels 1 (2 keys) and 2 (3 keys) above level 0, and the ultimate row: n = 4.
inline const std::string kLadder4 =
    "# Id,Level,Set,Condition,FreeReward,FreeBox,CostReward,CostBox\n"
    "1,0,1,0,0:10,,0:20,\n"
    "2,1,1,2,0:11,,10:1,\n"
    "3,2,1,3,0:12,BoxWood,21:2,BoxSilver\n"
    "4,3,1,0,,,0:500|14:2,\n";

inline const std::string kIssues1st20th =
    "# Id,StarTime,KeepDuration,CoolDown,RewardsId\n"
    "1,20260301,7,3,1\n"
    "2,20260320,7,0,1\n";

inline const std::string kCommon =
    "# key,value,note\n"
    "IsBattlePassOpen,1,\n"
    "BattlePassUnLockLevel,3,\n"
    "GoodsPassBannerShowTimeLimit,3600,\n"
    "BattlePassHitPointTime,300,\n";

class PassFixture : public ::testing::Test {
protected:
    explicit PassFixture(int64_t utcMs = shelftest::World::UtcMs(2026, 3, 5, 12, 0, 0), std::string zone = "UTC")
        : world({.utcMs = utcMs, .zone = std::move(zone)}) {}

    void Load(const std::string& ladder = kLadder4, const std::string& issues = kIssues1st20th,
              std::map<std::string, std::string> extra = {}) {
        ASSERT_TRUE(DB::BattlePass || DB::Init());
        DB::User->MaxPassedLevel(5);
        extra["config/const/CommonConst"] = kCommon;
        extra["config/tables/ShortBattlePass"] = issues;
        extra["config/tables/ShortBattlePassReward"] = ladder;
        ASSERT_TRUE(shelftest::LoadConfigTexts(world, extra));
    }
    void Sync() {
        engine::Service<Orvel::Time::IServerTimeRequest>::Install(std::make_shared<DeviceServerTime>());
        Orvel::Time::TimeManager::Instance()->GetServerTime();
        ASSERT_TRUE(Orvel::Time::TimeManager::Instance()->IsServerTimeSynced());
    }
    // Device clock and server clock to the instant.
    void SetNow(int64_t utcMs) {
        world.clock().SetUtcMs(utcMs);
        Sync();
    }
    void StartIssue() {
        Sync();
        ASSERT_TRUE(pass.TrySetNewIssue());
    }
    void Win(int times = 1) {
        for (int i = 0; i < times; ++i) pass.AddKey();
    }

    shelftest::World world;
    BattlePassManager& pass = BattlePassManager::Instance();
};

}  // namespace passtest
