/*
 * Decides whether the festival look applies and turns a resource key into the name or asset to
 * show. A configuration load runs InitData, which checks the configured window and writes the
 * theme name and switch into DB::Settings. Key lookups then read that stored switch through
 * ThemeStage, not the clock, while GetSettingsDialog asks the window directly. Without a settings
 * record the lookups use the normal names.
 */
#include "src/home/skin_system_manager.h"

#include "engine/log/log.h"
#include "engine/time/clock.h"
#include "src/assets/load_mgr.h"
#include "src/config/config_manager.h"
#include "src/config/config_tables.h"
#include "src/gameplay/game_log.h"
#include "src/core/time_utils.h"
#include "src/data/db.h"

namespace {

// The festival switch follows each configuration load, right after the
// home background.
const auto registered = ConfigManager::RegisterDataInit(1250, "SkinSystemManager.InitData",
                                                        [] { SkinSystemManager::Instance().InitData(); });

std::shared_ptr<const CommonConst> Common() { return ConfigManager::Instance().GetConfig<CommonConst>(); }

}  // namespace

bool SkinSystemManager::ThemeStage() const { return DB::Settings && DB::Settings->UseTheme(); }

std::optional<int64_t> SkinSystemManager::WindowMs(const std::string& text) {
    Orvel::Time::DateTime at;
    if (!Orvel::Time::TimeUtils::TryGetDateTimeByString(text, Orvel::Time::TimeUtils::TimeFormatFull, true, at)) {
        engine::LogError("时间配置错误");
        return std::nullopt;
    }
    // The digits as written, read on the UTC clock.
    return engine::Clock::FromUtc(at.time);
}

bool SkinSystemManager::IsSkinSystemTimeOpen() const {
    auto common = Common();
    if (!common) return false;
    std::optional<int64_t> open = WindowMs(common->SkinSystemTimeOpen);
    return open && engine::Clock::UtcNowMs() > *open;
}

bool SkinSystemManager::IsSkinSystemTimeOut() const {
    auto common = Common();
    if (!common) return true;
    std::optional<int64_t> out = WindowMs(common->SkinSystemTimeOut);
    // A missing end date counts as already past, the reverse of the opening check, so a bad date
    // on either side keeps the festival shut.
    return !out || engine::Clock::UtcNowMs() > *out;
}

void SkinSystemManager::ChangeTheme() {
    auto common = Common();
    if (!DB::Settings || !common) return;
    // Storing the name here also stops the next InitData from seeing the theme as new and
    // overriding the player's choice.
    DB::Settings->Theme(common->ThemeInfo);
    DB::Settings->UseTheme(!DB::Settings->UseTheme());
}

void SkinSystemManager::InitData() {
    auto common = Common();
    if (!DB::Settings || !common) return;
    if (IsSkinSystemTimeOut()) {
        // The stored theme name stays, so only the switch is cleared. While the window is open, a
        // player whose stored name already equals ThemeInfo keeps the switch as it was, on or off,
        // across reloads.
        DB::Settings->UseTheme(false);
    } else if (DB::Settings->Theme() != common->ThemeInfo && IsSkinSystemTimeOpen()) {
        DB::Settings->Theme(common->ThemeInfo);
        DB::Settings->UseTheme(true);
    }
}

std::string SkinSystemManager::GetResourceName(const std::string& key) const {
    auto table = ConfigManager::Instance().GetConfig<ResourceConfig>();
    std::shared_ptr<const Resource> row = table ? table->GetRowData(key) : nullptr;
    if (!row) return {};
    // The reference points into the row, which the shared pointer keeps alive until the return.
    const std::string& candidate = ThemeStage() ? row->ActivityName : row->NormalName;
    return candidate.empty() ? row->NormalName : candidate;
}

std::optional<engine::bundle::Asset> SkinSystemManager::LoadByKey(const std::string& key, AssetType type) const {
    const std::string name = GetResourceName(key);
    if (name.empty()) return std::nullopt;
    std::optional<engine::bundle::Asset> asset = engine::Resources::Load(name, type);
    if (!asset) {
        Orvel::Tessarine::GamePlay::GameLog()->Info("load error file:{0}", key);
        engine::LogInfo("load error file:" + key);
    }
    return asset;
}

std::string SkinSystemManager::GetSettingsDialog() const {
    return IsDuringTheFestival() ? "Prefabs/SettingsDialogChristmas" : "Prefabs/SettingsDialog";
}
