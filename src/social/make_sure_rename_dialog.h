// MakeSureRenameDialog: the confirmation of a new player name
// ("Prefabs/UI/MakeSureRenameDialog", a top node). OK charges the price in
// gold (or opens the store's gold offer when the bag holds less), stores
// the name, reports it and closes with the OK callback; cancel only closes.
//
//   MakeSureRenameDialog::Show(name, costGold, [] { ... });   // after the close
//
// The name comes checked from the name-entry dialog. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "src/core/event_system.h"
#include "src/ui/dialog_base.h"

class MButton;

class MakeSureRenameDialog : public DialogBase, public Orvel::EventSystem::IEventSender {
public:
    static constexpr const char* TemplatePath = "Prefabs/UI/MakeSureRenameDialog";

    engine::Ref<MButton> okButton;
    engine::Ref<MButton> closeButton;
    engine::Ref<engine::Text> newNameText;
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::GameObject> goldTextObj;      // the price group
    engine::Ref<engine::GameObject> okButtonTextObj;  // the plain caption

    static MakeSureRenameDialog* Show(const std::string& newName, int32_t costGold, std::function<void()> okCallback);
    void SetRenameMakeSure(const std::string& newName, int32_t costGold, std::function<void()> onOkCallBack);

    void OkButtonClick(MButton* mButton);
    void OnCancelButtonClick(MButton* mButton);

    const std::string& newName() const { return _newName; }
    int32_t renameCostGold() const { return _renameCostGold; }

protected:
    void Start() override;

private:
    std::string _newName;
    int32_t _renameCostGold = 0;
    std::function<void()> _okCallBack;
};
