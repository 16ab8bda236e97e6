// Server notices: NoticeHttpMgr asks the game service for its notices when
// the server clock is set at home and after each level has loaded, holds
// the one with the highest id seen in this run and shows it once in
// NoticeDialog ("Prefabs/NoticeDialog", pop-up layer 3): at once when the
// reply comes while the home layer shows, else as the first entry of the
// next home pop-up queue. Nothing is stored on the device.
//
//   NoticeHttpMgr::Instance()->GetNotice();
//   NoticeHttpMgr::Instance()->CanShowNotice("Home");   // from the home's entry pop-ups
//
// The notice token and project key are settings ("noticeToken",
// "noticeProjectKey"). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "engine/ui/text.h"
#include "src/service/envelope.h"
#include "src/service/http_senders.h"
#include "src/ui/dialog_base.h"

class MButton;

namespace DedazAvodu {

struct NoticeInfo {
    int32_t id = 0;
    std::string projId;
    std::string content;
    std::string system;
    std::string category;
    std::string versions;
    std::string title;
    int64_t fromTime = 0;
    int64_t toTime = 0;
    int64_t createAt = 0;
};

// A notice needs its id; the other members are read when present.
bool ReadEnvelopeData(const engine::json::Json& value, NoticeInfo& out);

}  // namespace DedazAvodu

class NoticeHttpMgr : public DedazAvodu::HttpMgrBase {
public:
    static constexpr const char* RequestKey = "Http_GetNotices";
    static constexpr const char* Path = "/notice/api/v1/app/appGetNotice";

    // The live manager, made on a kept scene object "NoticeHttpMgr" when
    // there is none.
    static NoticeHttpMgr* Instance();

    void GetNotice();
    void CanShowNotice(const std::string& openWay);
    void ShowNotice(const std::string& openWay);

    const std::vector<DedazAvodu::NoticeInfo>& listNotices() const { return _listNotices; }
    bool readyToShow() const { return _realdyToShow; }
    const std::optional<DedazAvodu::NoticeInfo>& noticeInfo() const { return _noticeInfo; }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnNotices(DedazAvodu::ServerDataListRoot<DedazAvodu::NoticeInfo>* root);

    std::vector<DedazAvodu::NoticeInfo> _listNotices;
    bool _realdyToShow = false;
    std::optional<DedazAvodu::NoticeInfo> _noticeInfo;
    bool _listening = false;
};

class NoticeDialog : public DialogBase {
public:
    static constexpr const char* TemplatePath = "Prefabs/NoticeDialog";

    engine::Ref<MButton> yesBtn;
    engine::Ref<engine::Text> contens;
    std::function<void()> cBack;
    float offsetHeight = 324.0f;
    float bgMaxHeight = 1044.0f;
    float bgHeight = 600.0f;

    // The body is msg as plain text; the panel grows with it between
    // offsetHeight and bgMaxHeight.
    void Show(const std::string& msg, std::function<void()> cBack);

protected:
    void Awake() override;
};
