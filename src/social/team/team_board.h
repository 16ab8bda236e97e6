// The team board page: the team's badge, name and member count over the
// board (join and leave notices, life requests, battle-pass notices and
// chat) as a virtualised list of cells of varying height, polled every 15
// to 20 s (drawn once per page) once the page's own first fetch succeeded,
// and the chat input. The board lives in TeamDataMgr::I().MyBoardsInfos().
//
// Messages of other players are drawn as plain text through the word
// filter. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/list_view.h"
#include "engine/ui/text.h"
#include "src/social/team/team_layer.h"

class MButton;
namespace Orvel::WordBlocker {
class FilteredText;
}

// Base of every board cell.
class ItemInBoard : public engine::Component {
public:
    DedazAvodu::BoardInfoType infoType = DedazAvodu::BoardInfoType::Chat;
    float height = -1;
    DedazAvodu::BoardsInfo::BoardInfo boardInfo;

    // Null: ignored.
    virtual void Init(const DedazAvodu::BoardsInfo::BoardInfo* info);
};

class ChatItemInBoard : public ItemInBoard {
public:
    struct ChatItemUI {
        engine::Ref<engine::Text> nameTex;
        engine::Ref<Orvel::WordBlocker::FilteredText> contentFilteredTex;
        engine::Ref<engine::Text> contentTex;
        engine::Ref<engine::Text> timeTex;
        engine::Ref<engine::Text> _battlePassName;
    };
    // 0: the player's own messages, 1: the others'.
    std::vector<ChatItemUI> itemsUI;
    engine::Ref<engine::GameObject> ownItem, otherItem;

    void Init(const DedazAvodu::BoardsInfo::BoardInfo* info) override;
};

class JoinOrLeaveItemInBoard : public ItemInBoard {
public:
    engine::Ref<engine::Text> msgTex;
    engine::Ref<engine::Image> imageBg;
    std::vector<std::string> spriteBgs;  // 0 joins, 1 leaves
    std::vector<glm::vec4> textColors;

    void Init(const DedazAvodu::BoardsInfo::BoardInfo* info) override;
};

// A life request: whose it is and how many lives came so far; another
// member sends one with the help button and earns one gold. The gold lands
// with its icon flying to the home's gold; it is added at once when the
// cell (or its page) is gone before the service accepts the help or before
// the icon lands, or when the flight is dropped. Each help adds it once.
class RequestItemInBoard : public ItemInBoard {
public:
    engine::Ref<engine::Text> _normalName, _battlePassName;
    engine::Ref<MButton> helpBtn;
    engine::Ref<engine::Image> _imageHeSay, _imageMeSay;
    std::string _battlePassSprite, _normalSprite;
    engine::Ref<engine::Image> _cellHeartProgress;
    engine::Ref<engine::Text> _cellHeartProgressText;

    void Init(const DedazAvodu::BoardsInfo::BoardInfo* info) override;
    void UpdateHeartItem(int receivedEnergy, int maxEnergy);
    bool _IsSend(const DedazAvodu::BoardsInfo::BoardInfo& info) const;
    void _ClickHelp(MButton* button);
    // The help reply reached the cell that asked.
    void _OnEnergyHelp();

    // One help's gold, added once.
    struct Gold;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The gold of this cell's helps whose icons are still flying.
    std::vector<std::weak_ptr<Gold>> _flyingGold;
};

// The ask-for-lives button of the board: usable once the player's last
// request has ended, a countdown to that end meanwhile. Its two queries
// retry every 2 s until they succeed.
class RequestEnergyBtn : public engine::Component {
public:
    engine::Ref<MButton> askBtn;
    engine::Ref<engine::GameObject> canAskObj, noCanAskObj;
    engine::Ref<engine::Text> timeTex;
    std::function<void()> onAskEnergySuccess;
    engine::Tween requestingTw, energyTw, countdownTw;

    void Init();
    void _ShowBtn(bool isInit, bool isCanClick);
    void _ClickAsk(MButton* button);
    void _OnGetLastRequestingEnergy(DedazAvodu::ApplyEnergyRoot* root);
    void _OnGetEnergy(DedazAvodu::EnergysRoot* root);
    void _OnAskEnergy(DedazAvodu::ServerDataRootBase* root);
    void _ShowCountdown(int second);
    // "hh:mm:ss", the hours not wrapped at a day.
    static std::string CountdownText(int64_t seconds);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void QueryGifts();
};

namespace DedazAvodu {

struct TeamBoardPWP {
    engine::Template chatItem, requestItem, leaveOrJoinItem, BattlePassItem;
    const engine::Template& GetItem(BoardInfoType type) const;
};

class TeamBoardScrollView : public engine::ListView {
public:
    TeamBoardPWP pwp;
    std::vector<BoardsInfo::BoardInfo> boardInfos;
    int itemIndex = -1;

    // From TeamDataMgr's board, in the map's order; scrolled to the last entry.
    void RefreshItems();
    float HeightOf(int index) const;

protected:
    void Awake() override;

private:
    // One cell of each kind, kept inactive, that sizes the entries.
    ItemInBoard* Measurer(BoardInfoType type);
    std::vector<float> _heights;
    std::vector<engine::Ref<ItemInBoard>> _measurers;
    engine::Ref<engine::GameObject> _measureRoot;
};

}  // namespace DedazAvodu

class TeamBoard : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamBoard";

    engine::Ref<DedazAvodu::TeamBoardScrollView> pScroll;
    engine::Ref<engine::Image> TeamIcon;
    engine::Ref<engine::Text> TeamName;
    engine::Ref<engine::Text> OnlineMemberCount;
    engine::Ref<engine::InputField> chatInput;
    engine::Ref<MButton> chatBtn;
    engine::Ref<RequestEnergyBtn> requestEnergyBtn;
    engine::Sequence loopGetBoardsCallSeq;
    bool isDirectCallGetBoards = false;

    void Show(bool isWait) override;
    void RefreshTeamUI() override;
    void EventOperation(bool isOff) override;
    void _GetBoardsInterface(bool isWait);
    void _OnGetBoards(DedazAvodu::BoardsRoot* root);
    void _OnChat(DedazAvodu::ServerDataRootBase* root);
    // The player's own life request, shown until the next poll replaces it.
    void AddOneAskEnergyData();
    void _ClickChat(MButton* button);
    void _SendChatContent(const std::string& text);

    float pollSeconds() const { return _pollSeconds; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    float _pollSeconds = 15;
};
