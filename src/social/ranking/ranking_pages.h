// The ranking page of the home's tab bar: the all-time total board ("All")
// and the month board ("Monthly") of the star rank service, one at a time,
// as a virtualised list paged in as the player scrolls to its end, with the
// player's own row pinned below the list.
//
// The home creates the page from its template into the tab's content node
// and emits "Change_Module_Event" before it switches tabs (the page then
// stops listening) and destroys the page with its slide:
//
//   auto* page = RankingRootControl::Create(content);   // or Instantiate(RankingRootControl::TemplatePath)
//
// Rows of other players show their names as plain text through the word
// filter. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/net/http_client.h"
#include "engine/ui/graphic.h"
#include "engine/ui/list_view.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"
#include "src/core/event_system.h"
#include "src/gameplay/game.h"
#include "src/social/ranking/rank_manager.h"
#include "src/ui/common_boxes.h"

class NetworkTips;
class TextVerticalGradientTwoColor;
enum class GuestLoginState;
namespace Orvel::WordBlocker {
class FilteredText;
}

namespace Ranking {

enum class RankingType : int { PersonalSum = 0, PersonalMonth = 2 };

// One row as shown.
struct RankingData {
    int32_t ranking = 0;
    std::string userID;
    std::string name;
    std::string head;
    int32_t score = 0;
    RankingType rankingType = RankingType::PersonalSum;
    int32_t limit = 0;  // a place at or beyond it reads "{limit}+"
    bool boughtBattlePass = false;
    bool isOwn = false;
};

class RankingCellItem : public engine::Component {
public:
    engine::Ref<engine::Image> bgImage;
    engine::Ref<engine::Text> rankText;
    engine::Ref<engine::Text> nameText;
    engine::Ref<Orvel::WordBlocker::FilteredText> nameFilter;
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Outline> nameOutline;
    engine::Ref<engine::Image> rankIcon;
    std::string normalSprite, ownSprite;
    // Our frames are white and tinted: the tint goes with each sprite.
    glm::vec4 normalSpriteTint{1}, ownSpriteTint{1};
    glm::vec4 normalColor{1}, ownColor{1};
    glm::vec4 normalOutline{0, 0, 0, 0.45f}, battlePassOutline{0.6f, 0.2f, 0.8f, 1};
    // The top places' icons: sprite and colour of place i + 1.
    std::vector<std::pair<std::string, glm::vec4>> rankIcons;

    void InitData(const RankingData& data);
    virtual void UpdateUI();
    int32_t Ranking() const { return _data.ranking; }
    const RankingData& data() const { return _data; }

protected:
    RankingData _data;
};

// A player's row: the name takes the battle pass's two-colour gradient.
class RankingPersonalCellItem : public RankingCellItem {
public:
    void UpdateUI() override;

private:
    engine::Ref<TextVerticalGradientTwoColor> _gradient;
    bool _gradientLooked = false;
};

class RankingTeamCellItem : public RankingCellItem {};

class RankingControlBase;

// The list of a board's rows; one cell template for every row.
class RankingScrollView : public engine::ListView {
public:
    engine::Template personalItem;
    engine::Ref<RankingControlBase> Controller;

    void RefreshItems(bool isInit);
    bool started() const { return _started; }

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    engine::Routine Refresh(bool isInit);
    bool _started = false;
    engine::RoutineHandle _refresh;
};

class RankingControlBase : public engine::Component {
public:
    using LoadCallbackType = std::function<void(bool loadSucceeded, engine::HttpEndState state, bool isInit)>;

    engine::Ref<RankingScrollView> pScroll;
    engine::Ref<RankingCellItem> pUserItem;
    engine::Ref<engine::GameObject> ImageLine;
    std::vector<RankingData> Data;
    int32_t RequestCount = 1000;
    int32_t page = 1;
    int32_t size = 20;
    LoadCallbackType LoadCallback;
    bool isRequest = false;
    bool isInit = false;
    std::string rankClass;

    RankingControlBase() { Data.reserve(100); }

    int32_t MaxPage() const { return size > 0 ? RequestCount / size : 0; }
    int32_t DataCount() const { return static_cast<int32_t>(Data.size()); }
    const RankingData& GetData(int index) const { return Data[static_cast<size_t>(index)]; }

    virtual RankingData GetUserData();
    virtual void RefreshRankingData();
    virtual RankingData GetLocalOwnRankingData() = 0;
    virtual void RequestNextPageRankingData() = 0;
    virtual void OnScrollPositionChanged(double position);

    void LoadData(const std::string& rankClass);
    void RequestRankingData();
    void RequestCallBack(bool loadSucceeded, engine::HttpEndState state, const std::vector<RankData>* rows);
    void ProcessRespondData(std::vector<RankData> rows);
    void RefreshContent();
    void CleanData();
    int GetDataIndex(const RankingData& data) const;
    void OnChangeName();
    void OnRequestSucceeded();

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    // The page callback for this board: nothing once the board is gone.
    RankManager::PageCallback PageCallback();

private:
    void OnChangeNameEvent(Orvel::Tessarine::GamePlay::Game::ChangeUserName* e);
    Orvel::EventSystem::EventSubscriber _subscriber;
};

class StarRankingControl : public RankingControlBase {
public:
    RankingData GetLocalOwnRankingData() override;
    void RequestNextPageRankingData() override;
};

class MonthRankingControl : public RankingControlBase {
public:
    int32_t recent = 1;
    std::string MonthKey() const;

    RankingData GetLocalOwnRankingData() override;
    void RequestNextPageRankingData() override;
};

}  // namespace Ranking

// The ranking page's busy mask, the one instance while it exists.
class RankMaskCtl : public MaskCtl {
public:
    static RankMaskCtl* I;

protected:
    void Awake() override;
    void OnDestroy() override;
};

class RankingRootControl : public engine::Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Ranking/RankingPage";
    // The page from its template under parent, stretched over it.
    static RankingRootControl* Create(engine::GameObject* parent);

    engine::Ref<Ranking::StarRankingControl> pRControlStarCtrl;
    engine::Ref<Ranking::MonthRankingControl> pRControlStarMonthCtrl;
    engine::Ref<Ranking::RankingScrollView> pScroll;
    engine::Ref<engine::GameObject> contentObject;
    engine::Ref<NetworkTips> networkTips;
    engine::Ref<engine::GameObject> tfTop;
    std::function<void(double)> scrollPositionChanged;

    void OnShowAllToggle(bool isOn);
    void OnShowMonthToggle(bool isOn);
    void OnToggleAllPersonalRank();
    void OnToggleMonthPersonalRank();
    bool IsNetworkReachability();
    void LoadCallback(bool loadSucceeded, engine::HttpEndState state, bool isInit);
    void OnGuestLogin(GuestLoginState state);
    void ClearAllEvent();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnScrollPositionChanged(glm::vec2 position);
    void Open(Ranking::RankingControlBase* board, Ranking::RankingControlBase* other, const char* rankClass);
};
