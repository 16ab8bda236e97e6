/*
 * Fetches notices from the game service by POST, picks one and puts it in a dialog. GetNotice
 * sends the request, and the reply travels through the dispatcher under RequestKey to OnNotices,
 * which stores the list and chooses the notice. _realdyToShow links the two ways of showing it:
 * OnNotices shows it at once, or CanShowNotice queues it later, and whichever takes it clears the
 * flag first. Callbacks that run later hold a Ref and test it, because the manager or the dialog
 * may be gone by then.
 */
#include "src/economy/notice_http_mgr.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/kernel.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/screen/screen.h"
#include "engine/settings/settings.h"
#include "engine/ui/rect_transform.h"
#include "src/core/dispatcher_mgr.h"
#include "src/core/time_manager.h"
#include "src/service/log_event.h"
#include "src/ui/layer_manager.h"
#include "src/ui/mbutton.h"
#include "src/ui/scene_mgr.h"

using DedazAvodu::NoticeInfo;
using NoticeList = DedazAvodu::ServerDataListRoot<NoticeInfo>;

namespace DedazAvodu {

// Reads into a local and moves it to out at the end, so a value without a readable id leaves out
// untouched. A failed optional read is ignored: a missing title stays empty, a missing toTime
// stays 0.
bool ReadEnvelopeData(const engine::json::Json& value, NoticeInfo& out) {
    NoticeInfo n;
    if (!engine::json::Read(value, "id", n.id)) return false;
    engine::json::Read(value, "projId", n.projId);
    engine::json::Read(value, "content", n.content);
    engine::json::Read(value, "system", n.system);
    engine::json::Read(value, "category", n.category);
    engine::json::Read(value, "versions", n.versions);
    engine::json::Read(value, "title", n.title);
    engine::json::Read(value, "fromTime", n.fromTime);
    engine::json::Read(value, "toTime", n.toTime);
    engine::json::Read(value, "createAt", n.createAt);
    out = std::move(n);
    return true;
}

}  // namespace DedazAvodu

namespace {

// The function-local static is built on first use, so it does not depend on the order in which
// source files are initialised.
engine::Ref<NoticeHttpMgr>& TheInstance() {
    static engine::ResetSlot<engine::Ref<NoticeHttpMgr>> slot;
    return *slot;
}

}  // namespace

// Does not fill the slot itself; Awake of the new component does.
NoticeHttpMgr* NoticeHttpMgr::Instance() {
    if (NoticeHttpMgr* live = TheInstance().get()) return live;
    engine::GameObject* go = engine::GameObject::Create("NoticeHttpMgr");
    engine::DontDestroyOnLoad(go);
    return go->AddComponent<NoticeHttpMgr>();
}

void NoticeHttpMgr::Awake() {
    // A second manager destroys itself here, before the base Awake, and leaves the slot to the
    // first.
    if (TheInstance() && TheInstance().get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    TheInstance() = engine::Ref<NoticeHttpMgr>(this);
    HttpMgrBase::Awake();
}

void NoticeHttpMgr::Start() {
    // A duplicate on its way out must not subscribe, or one reply would be handled twice.
    if (TheInstance().get() != this) return;
    DispatcherMgr::On(RequestKey, this, &NoticeHttpMgr::OnNotices);
    _listening = true;
}

void NoticeHttpMgr::OnDestroy() {
    if (_listening) DispatcherMgr::Off(RequestKey, this, &NoticeHttpMgr::OnNotices);
    _listening = false;
}

void NoticeHttpMgr::GetNotice() {
    auto* clock = Orvel::Time::TimeManager::Instance();
    if (_realdyToShow && clock->IsServerTimeSynced()) return;
    headers.clear();
    headers["Authorization"] = engine::settings::String("noticeToken", "");
    engine::json::OrderedJson body = engine::json::OrderedJson::object();
    // Whole seconds: 1000.9 is sent as 1000.
    body["fromTime"] = static_cast<int64_t>(std::trunc(clock->ServerTimeUTC()));
    body["projId"] = engine::settings::String("noticeProjectKey", "");
    body["system"] = "android";
    body["ver"] = engine::Device::Current().AppVersion();
    engine::Ref<NoticeHttpMgr> self(this);
    OwnHttpMgr::I().SendPost(
        serverUrl + Path, &headers, engine::json::Dump(body),
        [self](const engine::HttpResponse* resp) {
            if (NoticeHttpMgr* m = self.get()) m->SendListInfo<NoticeInfo>(RequestKey, resp);
        },
        RequestKey);
}

void NoticeHttpMgr::OnNotices(NoticeList* root) {
    // The notice service's success code is 0.
    if (!root || root->code != 0 || root->data.empty()) return;
    // Holds the latest usable reply alone; a failed or empty one has returned above and leaves the
    // old list.
    _listNotices = root->data;
    for (const NoticeInfo& n : _listNotices) {
        // With nothing held, ids 3, 7, 5 end with 7. The same list again changes nothing, as the
        // test is strict, so a notice already shown does not become ready again.
        if (!_noticeInfo || n.id > _noticeInfo->id) {
            _noticeInfo = n;
            _realdyToShow = true;
        }
    }
    if (_realdyToShow && Orvel::UI::Layer::LayerManager::Instance()->IsLayerVisible(0)) {
        _realdyToShow = false;
        ShowNotice("Home");
    }
}

void NoticeHttpMgr::CanShowNotice(const std::string& openWay) {
    if (!_realdyToShow) return;
    _realdyToShow = false;
    if (!_noticeInfo) return;
    engine::Ref<NoticeHttpMgr> self(this);
    // A lambda of its own each time: never merged with a queued entry.
    PopDialogManager::Push(ContentCreator([self, openWay] {
                               if (NoticeHttpMgr* m = self.get()) m->ShowNotice(openWay);
                           }),
                           true);
}

// Leaves _realdyToShow alone; callers clear it beforehand.
void NoticeHttpMgr::ShowNotice(const std::string& openWay) {
    if (!_noticeInfo) return;
    if (auto* dialog = SceneMgr::AddTopNode<NoticeDialog>(NoticeDialog::TemplatePath))
        dialog->Show(_noticeInfo->content, nullptr);
    LogEvent::I()
        .Track("Announcement_Show")
        .Add("Name", _noticeInfo->title)
        .Add("OpenWay", openWay)
        .IsNew()
        .CurrentLevel()
        .Send(false);
}

// ---- dialog ----

void NoticeDialog::Awake() {
    DialogBase::Awake();
    const int screenHeight = engine::Screen::height();
    // Shrinks the height limit on low screens: at 960 it becomes 1044 * 0.75 = 783.
    if (screenHeight > 0 && screenHeight <= 1280)
        bgMaxHeight = bgMaxHeight * (static_cast<float>(screenHeight) / 1280.0f);
    engine::Ref<NoticeDialog> self(this);
    if (MButton* yes = yesBtn.get()) {
        yes->onClick.Add([self](MButton*) {
            NoticeDialog* d = self.get();
            // A second tap during the closing must not start another close.
            if (!d || d->Closing()) return;
            d->_Close([self] {
                NoticeDialog* closed = self.get();
                // Copied to a local so that the function survives even if running it destroys the
                // dialog.
                std::function<void()> after = closed ? closed->cBack : nullptr;
                if (after) after();
            });
        });
    }
}

void NoticeDialog::Show(const std::string& msg, std::function<void()> callback) {
    cBack = std::move(callback);
    if (engine::Text* body = contens.get()) {
        // What the service writes is shown as written.
        body->supportRichText = false;
        body->text = msg;
        if (dynamic_cast<engine::RectTransform*>(&body->transform())) {
            const float h = body->preferredHeight();
            // Text 500 high gives 824; 900 would give 1224 and is cut to 1044. Without a
            // RectTransform bgHeight keeps its earlier value.
            bgHeight = std::min(std::max(h + offsetHeight, offsetHeight), bgMaxHeight);
        }
    }
    if (engine::Transform* root = tfRoot.get()) {
        if (auto* rt = dynamic_cast<engine::RectTransform*>(root)) rt->SetSizeDelta({rt->sizeDelta().x, bgHeight});
    }
    _Open(nullptr);
}
