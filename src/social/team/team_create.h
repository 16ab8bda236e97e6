// Founding and editing a team. Three blocks the team screens share:
// TeamBaseInfoUI (badge, name, description, member count; shown or edited),
// TeamLimitInfoUI (the type "Open"/"Close" and the required level in steps
// of 50, never above what the player's own progress reaches) and
// TeamDataInfoUI (total level, total helps, required level, type). Built
// from them: the create page TeamCreate (costs costOfCreateTeam gold, taken
// only once the service has made the team) and the leader's
// ModifyTeamDialog; TeamSelectBadge picks one of the 68 badges.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "src/social/team/team_layer.h"
#include "src/ui/common_boxes.h"
#include "src/ui/dialog_base.h"

class MButton;
namespace Orvel::WordBlocker {
class FilteredText;
}

class TeamBaseInfoUI : public engine::Component {
public:
    static constexpr const char* FirstBadge = "team-icon-1";

    engine::Ref<engine::Image> iconImg;
    engine::Ref<engine::Text> memberTex, nameTex;
    engine::Ref<engine::InputField> nameField;
    engine::Ref<Orvel::WordBlocker::FilteredText> descTex;
    engine::Ref<engine::InputField> descField;
    engine::Ref<MButton> SelectedBtn;

    std::string teamName;
    // Null until the player edits it (a new team then sends none).
    std::optional<std::string> teamDesc;
    std::string teamIconName = FirstBadge;

    void Init(const DedazAvodu::TeamInfo* info);
    void OnTeamNameValidation(bool valid);
    void _NameEndEdit(const std::string& text);
    void _DescEndEdit(const std::string& text);
    void _ClickSelected(MButton* button);
    // The picker's choice: badge index + 1.
    void SelectBadge(int index);

protected:
    void Awake() override;
};

class TeamLimitInfoUI : public engine::Component {
public:
    static constexpr int LevelStep = 50;

    engine::Ref<engine::Text> teamTypeTex;
    engine::Ref<MButton> typeLiftBtn, typeRightBtn;
    engine::Ref<engine::Text> requiredLvTex;
    engine::Ref<MButton> requiredLvLiftBtn, requiredLvRightBtn;

    bool isOpen = true;
    std::vector<std::string> teamTypes{"Open", "Close"};
    int lvMultiple = 0;
    std::string teamType;
    int requiredLv = 0;

    void Init(const DedazAvodu::TeamInfo* info);
    void _ClickTeamType(MButton* button);
    void _ClickRequiredLv(MButton* button);
    void _SetTeamType();
    // -1 or +1 a step, 0 back to no requirement.
    void _SetRequiredLv(int step);
    // How many steps of 50 the player's progress reaches.
    static int LevelCap();

protected:
    void Awake() override;
};

class TeamDataInfoUI : public engine::Component {
public:
    engine::Ref<engine::Text> lvTex, helpsTex, requiredLvTex, teamTypeTex;

    void Init(const std::vector<DedazAvodu::MemberInfo>* members, const DedazAvodu::TeamInfo* info);
};

class TeamCreate : public TeamPage {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/Team/TeamCreate";

    engine::Ref<TeamBaseInfoUI> baseInfoUI;
    engine::Ref<TeamLimitInfoUI> limitInfoUI;
    engine::Ref<MButton> createBtn;

    void Show(bool isWait) override;
    void EventOperation(bool isOff) override;
    void _ClickCreate(MButton* button);
    void _OnCreateTeam(DedazAvodu::TeamRoot* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};

class ModifyTeamDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/DedazAvodu/ModifyTeamDialog";

    engine::Ref<TeamBaseInfoUI> baseInfoUI;
    engine::Ref<TeamLimitInfoUI> limitInfoUI;
    engine::Ref<MButton> saveBtn, closeBtn;
    engine::Ref<MaskCtl> maskCtl;
    std::function<void()> onSaveCallback;

    void Show(std::function<void()> onSave);
    void _ClickSave(MButton* button);
    void _ClickClose(MButton* button);
    void _OnEditTeam(DedazAvodu::TeamRoot* root);

protected:
    void Awake() override;
    void OnDestroy() override;
};

namespace DedazAvodu {

class TeamBadgeCellItem : public engine::Component {
public:
    engine::Ref<engine::Image> ImageIcon;
    int index = 0;
    std::function<void(int)> cback;

    void InitData(int i);
    void OnClickSelect(MButton* button);
};

class TeamSelectBadge : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/DedazAvodu/TeamSelectBadge";
    static constexpr int BadgeCount = 68;

    engine::Ref<engine::GameObject> tfItemRoot;
    engine::Template cellItem;
    std::function<void(int)> cback;

    void SetSelectItem(int index);

protected:
    void Start() override;
};

}  // namespace DedazAvodu
