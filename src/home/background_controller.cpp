/*
 * Picks the home background from the highest passed level and the configuration, loads its sprite
 * and announces the result. InitData runs as a registered configuration step: it drops the cached
 * sprites, takes the tables and calls UpdateBackground. That asks ChoosePath for a path, then
 * tries the cache, the bundle and at last the default picture. The position in the skin group is
 * kept in DB::Account, and ChoosePath both writes and reads it.
 */
#include "src/home/background_controller.h"

#include "src/assets/asset_bundle_manager.h"
#include "src/config/config_manager.h"
#include "src/data/db.h"
#include "src/service/log_event.h"

namespace {

const auto registered = ConfigManager::RegisterDataInit(1200, "BackgroundController.InitData",
                                                        [] { BackgroundController::Instance().InitData(); });

// "a/b/c" gives "c"; a path without a slash comes back whole.
std::string AssetName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void BackgroundController::InitData() {
    backgroundCache.clear();
    backgroundConst = ConfigManager::Instance().GetConfig<BackgroundConst>();
    backGroundResourceConfig = ConfigManager::Instance().GetConfig<BackGroundResourceConfig>();
    UpdateBackground();
}

std::string BackgroundController::SpriteAssetName() const {
    return backGroundSprite ? AssetName(backGroundPath) : std::string();
}

std::shared_ptr<const engine::Sprite> BackgroundController::LoadSprite(const std::string& path) {
    if (path.empty()) return nullptr;
    return BundleSprite(path, AssetName(path));
}

std::shared_ptr<const engine::Sprite> BackgroundController::BundleSprite(const std::string& bundle,
                                                                        const std::string& assetName) {
    // LoadSprite passes the whole path as the bundle, so "ui/sky" is registered as "ui/sky/sky",
    // while a plain "sky" has equal bundle and asset names and stays "sky". A sprite already
    // registered under that name is returned without a bundle load.
    const std::string name = bundle == assetName ? bundle : bundle + "/" + assetName;
    if (std::shared_ptr<const engine::Sprite> known = engine::Sprite::Find(name)) return known;
    auto* bundles = Orvel::AssetBundles::AssetBundleManager::Instance();
    std::optional<engine::bundle::Asset> asset =
        bundles ? bundles->LoadAsset<engine::bundle::AssetType::Sprite>(bundle, assetName) : std::nullopt;
    if (!asset) return nullptr;
    engine::Sprite sprite;
    sprite.name = name;
    sprite.width = asset->width;
    sprite.height = asset->height;
    if (!asset->data.empty()) sprite.png = engine::Sprite::Intern(asset->data);
    return engine::Sprite::Register(std::move(sprite));
}

std::string BackgroundController::ChoosePath() {
    // Without the configuration the path is empty, which LoadSprite turns into no sprite; without
    // user or account data the default path is used.
    if (!backgroundConst || !DB::User || !DB::Account) return backgroundConst ? backgroundConst->MainSceneSkinDefault : "";
    const BackgroundConst& c = *backgroundConst;
    const int maxPassed = DB::User->MaxPassedLevel();
    const IntList& group = c.MainSceneSkinGroup;
    // A step below 1 or an empty group has no cycle: the default.
    const bool cycle = c.MainSceneSkinControl >= 1 && !group.empty();
    // Negative below the unlock level, hence the test before the division. With unlock level 10, a
    // step of 5 and a group of 3, 27 passed levels give 17, then 17 / 5 = 3 and 3 % 3 = 0, the
    // first entry again.
    passLevel = maxPassed - c.MainSceneSkinReplaceUnlockLevel;
    if (passLevel >= 0 && cycle) {
        const int index = (passLevel / c.MainSceneSkinControl) % static_cast<int>(group.size());
        // Written only when it differs. This does not look at MainSceneSkinReplaceIsOpen, so the
        // stored index keeps following progress while the rule is off.
        if (index != DB::Account->BackgroundIndex()) DB::Account->BackgroundIndex(index);
    }
    if (!cycle || maxPassed < c.MainSceneSkinReplaceUnlockLevel || c.MainSceneSkinReplaceIsOpen != 1)
        return c.MainSceneSkinDefault;
    const int index = DB::Account->BackgroundIndex();
    // The block above has already stored an index within the group by now; the check still guards
    // group[index] against whatever the account returns.
    if (index < 0 || index >= static_cast<int>(group.size())) return c.MainSceneSkinDefault;
    std::shared_ptr<const BackGroundResource> row =
        backGroundResourceConfig ? backGroundResourceConfig->GetRowData(group[index]) : nullptr;
    return row ? row->Path : c.MainSceneSkinDefault;
}

void BackgroundController::UpdateBackground() {
    std::string path = ChoosePath();
    auto cached = backgroundCache.find(path);
    if (cached != backgroundCache.end()) {
        backGroundSprite = cached->second;
    } else {
        std::shared_ptr<const engine::Sprite> sprite = LoadSprite(path);
        if (!sprite && backgroundConst) {
            // The path changes along with the sprite, so the cache and backGroundPath name the
            // picture really shown. The path that failed is not cached and is tried again on the
            // next update.
            path = backgroundConst->MainSceneSkinDefault;
            auto fallback = backgroundCache.find(path);
            sprite = fallback != backgroundCache.end() ? fallback->second : LoadSprite(path);
        }
        if (sprite) backgroundCache.emplace(path, sprite);
        backGroundSprite = sprite;
    }
    backGroundPath = backGroundSprite ? path : std::string();
    if (backGroundSprite) LogEvent::I().Track("").Add("MainSceneSkinName", SpriteAssetName()).UserSet();
    // Sent on each update, also when the picture is the same or none loaded, so a listener has to
    // cope with an empty BackGroundSprite().
    Orvel::EventSystem::EventDispatcher::DispatchEvent(this, Orvel::EventSystem::Witness<UpdateBackgroundEvent>::_);
}
