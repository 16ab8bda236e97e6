// The debug layer for testers ("Prefabs/GM/GMLayer"): a command list, a
// dialog with two inputs and a "set" button, and a user-label override
// editor. GMController runs one command on the player's data; every typed
// number is read by the configuration's integer parser, so " 5 " is 5 and
// "abc", "" or "99999999999" are refused alike. After each command the
// dialog shows the command again ("GM_OnSelected").
//
//   GMController::Instance().SetDate(GMType::Level, "12", "");
//   GMUserLabelGetters::SetGmUserLabel("Region", "DE");   // "GM_Region"
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/graphic.h"
#include "src/core/singleton.h"
#include "src/ui/dialog_base.h"
#include "src/ui/mbutton.h"

enum class GMType : int {
    Prop = 0,
    Level = 1,
    Time = 2,
    Ad = 3,
    CostGear = 4,
    DynamicDifficulty = 5,
    ClearAccount = 6,
    BattlePassUnlockLevel = 7,
    GoldBlockCount = 8,
    SetUserLabel = 9,
    ClearSetUserLabel = 10,
    StarActivityChangePlayerRank = 11,
    StarActivityChangePlayerPoint = 12,
    OpenNewActivity = 13,
    StarActivityAIAddPoint = 14,
    ClearStarActivityRankList = 15,
    ResetStarActivityData = 16,
};

struct GMInfo {
    GMType gmType = GMType::Prop;
    std::string Title;
    std::string Des;
    std::string InputTitle1;
    // Absent or empty hides the second input.
    std::optional<std::string> InputTitle2;
};

class GMController : public Orvel::Singleton::Singleton<GMController> {
public:
    static constexpr const char* BadInput = "输入的数值不正确";

    GMController();
    std::vector<GMInfo> GameInfo;

    // The entry of that type; null for a type the table lacks.
    const GMInfo* Find(GMType type) const;
    void SetDate(GMType gMType, const std::string& input1, const std::string& input2);
};

class GMUserLabelGetters {
public:
    // Label field name -> the full name of its value type, in getter order.
    static const std::vector<std::pair<std::string, std::string>>& UserLabels();
    static std::string GetUserLabelsString();
    static bool SetGmUserLabel(const std::string& key, const std::string& value);
    static void ClearGmUserLabel();
    static bool GetGmUserLabel(const std::string& key, int& value);
    static bool GetGmUserLabel(const std::string& key, std::string& value);
};

class GMItem : public engine::Component {
public:
    engine::Ref<engine::Text> _title;
    engine::Ref<engine::Toggle> _toggle;
    GMType _gMType = GMType::Prop;
    int _index = 0;

    void SetInfo(GMType gMType);
    void OnSelected(bool isOn);

protected:
    void Start() override;

private:
    bool _bound = false;
};

class GMItemsController : public engine::Component {
public:
    engine::Template item;
    engine::Ref<engine::ToggleGroup> toggleGroup;
    engine::Ref<engine::GameObject> scrollContent;

protected:
    void Start() override;
};

class GMUserLabelItem : public engine::Component {
public:
    using ChangeAction = std::function<void(const std::string&, const std::string&, bool)>;
    engine::Ref<engine::Text> userLabelText;
    engine::Ref<engine::InputField> valueInputField;
    engine::Ref<MButton> changeButton;
    std::string _userLabelKey;
    std::string _valueString;
    ChangeAction _changeAction;

    void InitData(const std::string& key, const std::string& value, ChangeAction changeAction);
    void OnChangeButtonClick();
    void OnAllChangeClick();

protected:
    void Start() override;
};

class GMUserLabelScroll : public engine::Component {
public:
    engine::Template item;
    engine::Ref<MButton> allChangeButton;
    engine::Ref<engine::GameObject> content;
    engine::Event<> ChangeUserLabelAction;

    void SetUserLabel(const std::string& key, const std::string& value, bool isAllChange);
    void UpdateUserLabel();
    void OnAllChangeButtonClick();

protected:
    void Start() override;

private:
    engine::Routine AddItems();
};

class GMDialog : public DialogBase {
public:
    static constexpr const char* Path = "Prefabs/GM/GMLayer";

    engine::Ref<engine::GameObject> _inputFile;
    engine::Ref<engine::GameObject> _userLabelScroll;
    engine::Ref<engine::Text> _des;
    engine::Ref<engine::InputField> _input1;
    engine::Ref<engine::InputField> _input2;
    engine::Ref<engine::Text> _title1;
    engine::Ref<engine::Text> _title2;
    GMInfo _gmItemInfo;
    bool _userLabelChanged = false;

    void UpdateViewInfo(int index);
    void SetInfo();
    void CloseDialog();
    void OnUserLabelChange();

protected:
    void Awake() override;
    void Start() override { _Open({}); }
    void OnDestroy() override;
};
