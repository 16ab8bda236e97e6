// RankNameDialog: the entry of a new display name ("Prefabs/UI/RankNameDialog",
// a top node of the pop-up layer). It shows the rename's gold price, greys
// its OK button while the bag holds less, and hands an accepted, trimmed
// name to the confirmation MakeSureRenameDialog, which charges and stores it.
//
//   RankNameDialog::Show([] { /* closed without renaming */ }, [] { /* renamed */ });
//
// UpdateSumStar: a label that shows the bag's stars and follows
// "Update_SumStar" and "Update_Account". Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "src/config/config_consts.h"
#include "src/ui/dialog_base.h"

class MButton;
class UIGrayscaleImage;

class RankNameDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/RankNameDialog";

    engine::Ref<engine::InputField> nameInputField;
    engine::Ref<MButton> okButton;
    engine::Ref<UIGrayscaleImage> okButtonImage;
    engine::Ref<MButton> closeButton;
    engine::Ref<engine::GameObject> goldTextObj;
    engine::Ref<engine::GameObject> okButtonTextObj;
    engine::Ref<engine::Text> goldText;
    std::function<void()> func_callback_ok;
    std::function<void()> func_callback_close;
    std::string user_name;
    std::shared_ptr<const CommonConst> commonConst;
    int32_t renameCostGold = 0;

    static RankNameDialog* Show(std::function<void()> closeCallback, std::function<void()> okCallback);

    void SetRenameGold();
    void OnOkButtonClick(MButton* button);
    void OnCloseButtonClick(MButton* button);
    void OnNameValidation(bool valid);
    void Changed_Value(const std::string& text);
    void End_Value(const std::string& text);

    // The price of the rename after count renames: free the first time, then
    // the entry at count (the last one beyond the list); 0 without a list.
    static int32_t RenameCost(const std::vector<int>& costs, int32_t count);

protected:
    void Start() override;
};

class UpdateSumStar : public engine::Component {
public:
    engine::Ref<engine::Text> ttNum;

    void UpdateCount();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
};
