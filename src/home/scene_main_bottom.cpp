/*
 * Runs the tab bar: a tap passes through ClickBtn, which loads the tab's page, lets Select move
 * the arrow and lets Slide swap the pages. curBtn and tfLayer hold the current tab and its page,
 * and the next switch reads them to find the direction and the page to remove, so they are updated
 * last. The first tab is opened by a delayed call from Start, and other code reaches the tabs
 * through instance(), the ClickBtn wrappers or the "ActiveHomeBtn" event.
 */
#include "src/home/scene_main_bottom.h"

#include "engine/core/service.h"
#include "engine/core/template.h"
#include "src/assets/load_mgr.h"
#include "src/core/dispatcher_mgr.h"
#include "src/gameplay/game_log.h"
#include "src/core/time_manager.h"
#include "src/home/skin_system_manager.h"
#include "src/ui/scene_mgr.h"
#include "src/ui/tween_mgr.h"

engine::Ref<SceneMainBottom>& SceneMainBottom::instance() {
    static engine::ResetSlot<engine::Ref<SceneMainBottom>> slot;
    return *slot;
}

// One test serves the lock icon, ClickBtn and the store button of the top bar, so the three agree
// on which tabs can open. A null button or an empty sMsg counts as closed.
bool SceneMainBottom::TabOpen(const MButton* button) {
    return button && !button->sMsg.empty() && engine::Template::Find(button->sMsg);
}

void SceneMainBottom::Awake() {
    instance() = engine::Ref<SceneMainBottom>(this);
    for (const engine::Ref<MButton>& tab : tabs) {
        MButton* b = tab.get();
        if (!b) continue;
        b->onClick.Add(engine::Bind(this, &SceneMainBottom::ClickBtn));
        // The lock shows on a tab whose page is not built yet.
        for (size_t i = 0; i < b->gameObject()->childCount(); ++i)
            if (engine::GameObject* c = b->gameObject()->child(i); c->name() == "Lock") c->SetActive(!TabOpen(b));
    }
    DispatcherMgr::On("ActiveHomeBtn", this, &SceneMainBottom::OnActiveHomeBtn);
}

void SceneMainBottom::Start() {
    engine::Ref<SceneMainBottom> self(this);
    // The handle is kept so that OnDestroy can kill a call still pending; the Ref check inside
    // covers a bar that is already gone.
    _firstTab = TweenMgr::DelayCall(FirstTabDelay, [self] {
        if (SceneMainBottom* bar = self.get()) bar->ClickBtn(bar->homeBtn.get());
    });
}

void SceneMainBottom::OnDestroy() {
    TweenMgr::OwnKill(_firstTab);
    if (instance().get() == this) instance() = nullptr;
    DispatcherMgr::Off("ActiveHomeBtn", this, &SceneMainBottom::OnActiveHomeBtn);
}

void SceneMainBottom::OnActiveHomeBtn() {
    if (MButton* home = homeBtn.get()) home->ClickSelf();
}

void SceneMainBottom::ClickBtn(MButton* button) {
    // The current tab is ignored, as loading it again would slide a page out for its own copy.
    if (!button || button == curBtn.get()) return;
    if (!TabOpen(button)) {
        Orvel::Tessarine::GamePlay::GameLog()->Info("SceneMainBottom: the tab {0} has no page yet", button->sMsg);
        return;
    }
    DispatcherMgr::Emit("Change_Module_Event");
    engine::RectTransform* content = tfContent.get();
    _viewInfoCache = button->sMsg;
    engine::GameObject* page = LoadMgr::LoadRes(_viewInfoCache, content ? content->gameObject() : gameObject());
    if (!page) {
        Orvel::Tessarine::GamePlay::GameLog()->Error("SceneMainBottom: no page at {0}", _viewInfoCache);
        return;
    }
    Select(button);
    // With no page before, both ends of the slide are the new page, and Slide then skips the
    // outgoing half.
    if (!tfLayer) tfLayer = page;
    const int tag = button->nTag;
    // Select has just disabled the new button, so the one left behind must be enabled again. Going
    // from tag 3 to tag 1 gives 1 - 3 = -2, below zero, so the pages move right; from 3 to 4 gives
    // 1, and they move left.
    if (MButton* current = curBtn.get()) {
        current->SetInteractable(true);
        Slide(tfLayer.get(), page, tag - current->nTag < 0, tag);
    } else {
        // The first page has nothing to replace and does not slide, so its end event goes out here
        // instead of from a tween.
        DispatcherMgr::Emit("Change_Module_End_Event", tag);
    }
    curBtn = button;
    tfLayer = page;
}

void SceneMainBottom::Slide(engine::GameObject* from, engine::GameObject* to, bool toRight, int endTag) {
    // A slide still running ends first: its incoming page lands, its end
    // event goes out.
    if (from) engine::Tweens::KillTarget(engine::Ref<engine::Object>(from), true);
    engine::Tweens::KillTarget(engine::Ref<engine::Object>(to), true);
    const float w = tfContent ? tfContent->rect().width : 1080.0f;
    const auto moveX = [](engine::GameObject* page, float end, std::function<void()> done) {
        engine::Ref<engine::RectTransform> rt(dynamic_cast<engine::RectTransform*>(&page->transform()));
        engine::Tween::To<float>(
            [rt] { return rt ? rt->anchoredPosition().x : 0.0f; },
            [rt](float x) {
                if (engine::RectTransform* r = rt.get()) r->SetAnchoredPosition({x, r->anchoredPosition().y});
            },
            end, SlideTime)
            .SetTarget(engine::Ref<engine::Object>(page))
            .OnComplete(std::move(done));
    };
    // With a width of 1080 and toRight set, the old page runs to x = 1080 and is destroyed there,
    // while the new one is put at -1080 and runs to 0. The end event hangs on the incoming page,
    // so it is sent even when there is no outgoing one.
    if (from && from != to) {
        engine::Ref<engine::GameObject> old(from);
        moveX(from, toRight ? w : -w, [old] {
            if (engine::GameObject* o = old.get()) engine::Destroy(o);
        });
    }
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&to->transform()))
        rt->SetAnchoredPosition({toRight ? -w : w, rt->anchoredPosition().y});
    moveX(to, 0.0f, [endTag] { DispatcherMgr::Emit("Change_Module_End_Event", endTag); });
}

void SceneMainBottom::Select(MButton* button) {
    button->SetInteractable(false);
    engine::Ref<MButton> target(button);
    engine::Ref<engine::RectTransform> arrow = imgArrow;
    // Only the latest selection moves the arrow: two taps within the
    // alert's delay would otherwise land in the wrong order.
    Orvel::Time::TimeManager* tm = Orvel::Time::TimeManager::Instance();
    tm->CancelAlert(_arrowAlert);
    _arrowAlert = tm->SetupAlert(0.01f, this, [target, arrow] {
        // The tab's position is read when the alert fires, not at the tap; tab or arrow may be
        // gone by then.
        auto* rt = target ? dynamic_cast<engine::RectTransform*>(&target->transform()) : nullptr;
        if (!rt || !arrow) return;
        const float x = rt->anchoredPosition().x;
        // An arrow still on its way is stopped first, or two tweens would write its x.
        engine::Tweens::KillTarget(engine::Ref<engine::Object>(arrow.get()));
        engine::Tween::To<float>(
            [arrow] { return arrow ? arrow->anchoredPosition().x : 0.0f; },
            [arrow](float v) {
                if (engine::RectTransform* a = arrow.get()) a->SetAnchoredPosition({v, a->anchoredPosition().y});
            },
            x, ArrowTime)
            .SetTarget(engine::Ref<engine::Object>(arrow.get()));
    });
}

// These wrappers ignore their argument and click the real button, so the tap takes the same path
// as a player's.
void SceneMainBottom::ClickBtnShop(MButton*) {
    if (MButton* b = btnShop.get()) b->ClickSelf();
}
void SceneMainBottom::ClickBtnTeam(MButton*) {
    if (MButton* b = _laborUnionButton.get()) b->ClickSelf();
}
void SceneMainBottom::ClickBtnGetEnergy(MButton*) {
    if (MButton* b = btnGetEnergy.get()) b->ClickSelf();
}

void SceneMainBottom::ClickBtnSetting(MButton*) {
    SceneMgr::AddTopNode<Orvel::UI::Layer::LayerContent>(SkinSystemManager::Instance().GetSettingsDialog());
}

// Rebuilds the current page in place from the cached path, without a slide, an event or a change
// of tab.
void SceneMainBottom::UpdateLayerInfo() {
    if (_viewInfoCache.empty()) return;
    if (engine::GameObject* old = tfLayer.get()) engine::Destroy(old);
    engine::RectTransform* content = tfContent.get();
    tfLayer = LoadMgr::LoadRes(_viewInfoCache, content ? content->gameObject() : gameObject());
}
