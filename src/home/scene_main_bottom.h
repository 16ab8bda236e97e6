// The home tab bar. Each tab button names its page's template (sMsg) and
// its place from the left (nTag); a tap creates the page under the content
// area and slides the old one out (0.3 s; to the right when the new tab
// lies left of the current one), destroying it on arrival. Tab switches
// are announced: "Change_Module_Event" before the new page exists,
// "Change_Module_End_Event" (its tag) once it is in place. The home tab
// opens itself 0.2 s after the bar's first frame. A tab whose page is not
// built (its template is not registered) shows a lock and does nothing.
//
//   SceneMainBottom::instance()->ClickBtnShop(nullptr);   // as if tapped
//
// "ActiveHomeBtn" brings the home tab back. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "src/ui/mbutton.h"

class SceneMainBottom : public engine::Component {
public:
    static constexpr float FirstTabDelay = 0.2f;
    static constexpr float SlideTime = 0.3f;
    static constexpr float ArrowTime = 0.5f;
    static constexpr int HomeTag = 3;
    static engine::Ref<SceneMainBottom>& instance();

    engine::Ref<engine::RectTransform> tfContent;
    engine::Ref<MButton> homeBtn, btnShop, _laborUnionButton, btnGetEnergy, btnRank;
    // Every tab, left to right.
    std::vector<engine::Ref<MButton>> tabs;
    engine::Ref<MButton> curBtn;
    engine::Ref<engine::GameObject> tfLayer;
    std::string _viewInfoCache;
    engine::Ref<engine::RectTransform> imgArrow;

    void ClickBtn(MButton* button);
    void ClickBtnShop(MButton* button);
    void ClickBtnTeam(MButton* button);
    void ClickBtnGetEnergy(MButton* button);
    void ClickBtnSetting(MButton* button);
    void UpdateLayerInfo();
    // The tab's page template is registered.
    static bool TabOpen(const MButton* button);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Select(MButton* button);
    void Slide(engine::GameObject* from, engine::GameObject* to, bool toRight, int endTag);
    void OnActiveHomeBtn();
    engine::Tween _firstTab;
    int _arrowAlert = 0;
};
