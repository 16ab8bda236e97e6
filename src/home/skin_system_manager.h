// SkinSystemManager: the festival look. The configuration names a festival
// window ("yyyyMMddHHmmss" digits, compared with the UTC clock's digits, no
// zone conversion, strictly later at both ends) and the festival's theme
// name; the player's settings record keeps the switch. While the switch is
// on, screens that ask by key get the festival variant of a template, icon
// or store item (the normal one when a key has none).
//
//   SkinSystemManager::Instance().InitData();            // after each configuration load
//   std::string path = SkinSystemManager::Instance().GetPigBankDialog();
//   auto icon = SkinSystemManager::Instance().LoadByKey("HighGiftIcon", AssetType::Sprite);
//
// A window date that does not parse closes that festival (logged "时间配置错误").
// Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/bundle/bundle.h"
#include "src/core/singleton.h"

class SkinSystemManager : public Orvel::Singleton::Singleton<SkinSystemManager> {
public:
    using AssetType = engine::bundle::AssetType;

    bool ThemeStage() const;
    bool IsSkinSystemTimeOpen() const;
    bool IsSkinSystemTimeOut() const;
    bool IsDuringTheFestival() const { return IsSkinSystemTimeOpen() && !IsSkinSystemTimeOut(); }
    // Theme := ThemeInfo, then the switch flips.
    void ChangeTheme();
    // Off once the window has closed; on when the window is open and the
    // festival's theme name is new to this player.
    void InitData();

    std::string GetResourceName(const std::string& key) const;
    // The built-in resource of the key's themed name; none for an empty
    // name (quietly) or one that does not load (logged).
    std::optional<engine::bundle::Asset> LoadByKey(const std::string& key, AssetType type) const;
    std::string GetSettingsDialog() const;

    std::optional<engine::bundle::Asset> GetBattlePassIcon() const { return LoadByKey("BattlePassIcon", AssetType::Template); }
    std::optional<engine::bundle::Asset> GetHighGiftIconSprite() const { return LoadByKey("HighGiftIcon", AssetType::Sprite); }
    std::optional<engine::bundle::Asset> GetLowGiftIconSprite() const { return LoadByKey("LowGiftIcon", AssetType::Sprite); }
    std::optional<engine::bundle::Asset> GetTreasureChainRewardIcon() const {
        return LoadByKey("TreasureChainRewardIcon", AssetType::Sprite);
    }
    std::optional<engine::bundle::Asset> GetStorePropGiftItemPrefab(int index) const {
        return LoadByKey("StorePropGift" + std::to_string(index), AssetType::Template);
    }
    std::optional<engine::bundle::Asset> GetBattlePassGiftItemPrefab() const {
        return LoadByKey("StoreBattlePassPropGift", AssetType::Template);
    }
    std::string GetPigBankDialog() const { return GetResourceName("PigBankDialog"); }
    std::string GetVictoriesActivityDialogPath() const { return GetResourceName("VictoriesActivityDialog"); }
    std::string GetVictoriesActivityStartNoticeDialogPath() const {
        return GetResourceName("VictoriesActivityStartNoticeDialog");
    }
    std::string GetVictoriesActivityHelpDialogPath() const { return GetResourceName("VictoriesActivityHelpDialog"); }

private:
    // The configured instant as UTC milliseconds of its digits; none when
    // the text does not parse.
    static std::optional<int64_t> WindowMs(const std::string& text);
};
