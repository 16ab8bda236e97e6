// The winning streak's screens: the home entrance with its countdowns, the
// start notice, the activity dialog with the streak bar and its chests,
// the help dialog. The dialogs open on the pop-up layer from the theme's
// paths (IVictoriesActivitySkin); they read the state only through
// VictoriesActivityMgr::I() and DB::VictoriesActivity.
//
//   entrance->Init();                       // the home page's refresh
//   entrance->PopActivityDialog(false);     // a tap
//
// Chests left from an ended issue stay claimable: the dialog then shows
// the ended description and its receive button, and stays open instead
// of closing on its run-out time until they are received.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/core/service.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/liveops/victories/victories_activity_mgr.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

// The theme's template paths of the three dialogs; empty: the theme has
// none. The default answers the game's own templates.
class IVictoriesActivitySkin {
public:
    virtual ~IVictoriesActivitySkin() = default;
    virtual std::string GetPath(const std::string& key) const;
};

class VictoriesActivityStartNoticeDialog;

class VictoriesActivityRewardItem : public engine::Component {
public:
    engine::Ref<engine::Text> valueTex;
    std::vector<std::string> bgSpr;  // locked, reached
    engine::Ref<engine::Image> bgImg;
    engine::Ref<engine::SkeletonAnimation> anim;
    std::function<void()> onReceived;
    VictoriesActivityRewardInfo info;
    std::string boxName;

    void Init(const std::string& name, const VictoriesActivityRewardInfo& rewardInfo);
    void RefreshUI();
    void ClickReceive(MButton* button);
};

class VictoriesActivityDialog : public PopupContent {
public:
    static constexpr const char* Key = "VictoriesActivityDialog";
    static constexpr const char* TemplatePath = "Prefabs/UI/Activity/Victories/VictoriesActivityDialog";

    engine::Ref<engine::Text> timeTex;
    engine::Ref<engine::RectTransform> rewardParentNodeTran;
    engine::Ref<engine::RectTransform> highestTran;
    engine::Ref<engine::Text> highestValueTex;
    engine::Ref<engine::Text> _valueTexDesc;
    engine::Ref<engine::Text> btnTex;
    engine::Ref<engine::GameObject> closeBtnObj;
    engine::Ref<engine::Image> barImg;
    std::vector<engine::Ref<VictoriesActivityRewardItem>> items;
    engine::Ref<MButton> _shareButton;
    engine::Ref<engine::Image> _shareIcon;
    std::function<void()> onClose;
    float _timeLeft = 0;
    float _timeLeftSeconds = 0;
    int canReceiveNum = 0;

    void Show();
    void ClickPlayOrReceive(MButton* button);
    void ClickClose(MButton* button);
    void ClickHelp(MButton* button);
    void ShareVictoryInfo(MButton* button);
    void OnClose() override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    void _SetPos(int num, engine::Transform* target) const;
    void _RefreshUI();
    void CloseDialog();
    // Chests are waiting though the issue has ended.
    bool LeftoverChests() const;

    bool _closed = false;
};

class VictoriesActivityStartNoticeDialog : public PopupContent {
public:
    static constexpr const char* Key = "VictoriesActivityStartNoticeDialog";
    static constexpr const char* TemplatePath = "Prefabs/UI/Activity/Victories/VictoriesActivityStartNoticeDialog";

    engine::Ref<engine::Text> timeTex;
    std::function<void()> onClose;
    engine::Tween timeTw;
    bool isClose = false;

    void Show();
    void ClickClose(MButton* button);

protected:
    void OnDestroy() override;
};

class VictoriesActivityHelpDialog : public DialogShow {
public:
    static constexpr const char* Key = "VictoriesActivityHelpDialog";
    static constexpr const char* TemplatePath = "Prefabs/UI/Activity/Victories/VictoriesActivityHelpDialog";
};

class VictoriesActivityEntrance : public engine::Component {
public:
    engine::Ref<engine::Text> timeTex;
    engine::Ref<engine::GameObject> beforeStartingValueObj;
    engine::Tween endTimeTw, starTimeTw;
    VictoriesActivityState state = VictoriesActivityState::NoStart;
    engine::Ref<VictoriesActivityStartNoticeDialog> startNoticeDialog;

    void Init();
    void ClickEntrance(MButton* button);
    void PopActivityDialog(bool isAddToPopupQueue);
    void EnterActivityDialog();
    void EnterActivityStartNoticeDialog();

    // Dresses a home-page node as the entrance: the icon, the before-start
    // mark and the countdown text.
    static VictoriesActivityEntrance* Build(engine::GameObject* node);

protected:
    void OnDestroy() override;

private:
    void StartEndCountdown();
    void StartStartCountdown();
    void OnStartCountdownDone();
};
