#include "src/economy/global.h"

#include "engine/core/service.h"

#include "src/ui/common_boxes.h"
#include "src/ui/language.h"
#include "src/ui/scene_mgr.h"

namespace {

// The key's text when text is a key of the current table.
std::string Localised(const std::string& text) {
    if (text.empty()) return text;
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey(text);
    return entry ? entry->value : text;
}

}  // namespace

MsgBoxDialog* Global::CreateMsgBoxDialog(const std::string& msg, std::function<void(bool)> cBack, bool isTwoBtn,
                                         const std::string& title) {
    MsgBoxDialog* box = SceneMgr::AddTopNode<MsgBoxDialog>("Prefabs/UI/MsgBoxDialog");
    if (!box) return nullptr;
    box->Show(Localised(msg), std::move(cBack), isTwoBtn, Localised(title));
    return box;
}

void Global::ShowMsgTip(const std::string& msg) {
    MsgTip* tip = SceneMgr::AddNode<MsgTip>("Prefabs/UI/MsgTip", 5);
    if (!tip) return;
    tip->Show(Localised(msg));
}

bool& Global::NeedReloadConfig() {
    static engine::ResetSlot<bool> flag;
    return *flag;
}
