// BackgroundController: the home screen's full-screen picture, which follows
// the player's progress. From the configured unlock level on, every
// MainSceneSkinControl passed levels the next background of
// MainSceneSkinGroup shows, cycling; below it (or with the rule switched
// off) the default shows. Sprites come from their bundles and stay cached
// by path for the life of the configuration.
//
//   BackgroundController::Instance().UpdateBackground();   // after a won level
//   subs.Subscribe<BackgroundController::UpdateBackgroundEvent>(...);
//   image->sprite = BackgroundController::Instance().BackGroundSprite();
//
// A step of 0 or less or an empty group gives the default. When neither the
// chosen nor the default picture loads there is no sprite and no
// "MainSceneSkinName" is sent. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/ui/sprite.h"
#include "src/config/config_consts.h"
#include "src/config/config_tables.h"
#include "src/core/event_system.h"
#include "src/core/singleton.h"

class BackgroundController : public Orvel::Singleton::Singleton<BackgroundController>,
                             public Orvel::EventSystem::IEventSender {
public:
    class UpdateBackgroundEvent : public Orvel::EventSystem::EventBase<> {};

    // Empties the cache, takes the tables, then UpdateBackground.
    void InitData();
    void UpdateBackground();

    // The current sprite's registered name; empty when none loaded.
    std::string BackGroundSprite() const { return backGroundSprite ? backGroundSprite->name : std::string(); }
    // Its asset name (the path's part after the last "/").
    std::string SpriteAssetName() const;
    std::shared_ptr<const BackgroundConst> BackgroundConst_() const { return backgroundConst; }
    int passLevel = 0;

    // The sprite asset of a bundle, registered as "bundle/asset"; null when
    // the bundle or the asset is missing.
    static std::shared_ptr<const engine::Sprite> BundleSprite(const std::string& bundle, const std::string& asset);

private:
    // A resource path's sprite: the bundle is the whole path, the asset its
    // last part.
    static std::shared_ptr<const engine::Sprite> LoadSprite(const std::string& path);
    std::string ChoosePath();

    std::shared_ptr<const BackgroundConst> backgroundConst;
    std::shared_ptr<const BackGroundResourceConfig> backGroundResourceConfig;
    std::shared_ptr<const engine::Sprite> backGroundSprite;
    std::string backGroundPath;
    std::map<std::string, std::shared_ptr<const engine::Sprite>> backgroundCache;
};
