/*
 * Sets up the run's network side from one base address. An empty address installs the offline HTTP
 * client and makes a wrapped desktop device current, one that reports no network but passes its
 * other calls through; the settings document is then left alone. Any other address leaves client
 * and device as they were and changes only two entries of the settings document.
 */
#include "src/app/service_address.h"

#include <memory>

#include "engine/core/service.h"
#include "engine/device/device.h"
#include "engine/net/offline_http.h"
#include "engine/settings/settings.h"

namespace App {

namespace {

// The desktop device with its network switched off.
class OfflineDevice final : public engine::Device {
public:
    // Takes ownership of inner, which must not be null: the forwarding methods use it without a
    // check.
    explicit OfflineDevice(std::unique_ptr<engine::Device> inner) : inner_(std::move(inner)) {}
    std::string UniqueId() override { return inner_->UniqueId(); }
    std::string Model() override { return inner_->Model(); }
    std::string OperatingSystem() override { return inner_->OperatingSystem(); }
    std::string AppVersion() override { return inner_->AppVersion(); }
    std::string LanguageCode() override { return inner_->LanguageCode(); }
    std::string LanguageName() override { return inner_->LanguageName(); }
    std::string Region() override { return inner_->Region(); }
    engine::text::Culture CurrentCulture() override { return inner_->CurrentCulture(); }
    engine::NetworkReachability Reachability() override { return engine::NetworkReachability::NotReachable; }
    void SetClipboard(const std::string& text) override { inner_->SetClipboard(text); }
    std::string Clipboard() override { return inner_->Clipboard(); }
    void OpenUrl(const std::string& url) override { inner_->OpenUrl(url); }
    void OpenMail(const std::string& mailtoUrl) override { inner_->OpenMail(mailtoUrl); }

private:
    std::unique_ptr<engine::Device> inner_;
};

}  // namespace

void UseService(const std::string& baseUrl) {
    if (baseUrl.empty()) {
        engine::Service<engine::HttpClient>::Install(std::make_shared<engine::OfflineHttp>());
        engine::Device::SetCurrent(std::make_unique<OfflineDevice>(std::make_unique<engine::DesktopDevice>()));
        return;
    }
    nlohmann::json settings = engine::settings::Document();
    // nlohmann::json throws when an array, string or number is indexed by key, so such a document
    // gives way to an empty object.
    if (!settings.is_object()) settings = nlohmann::json::object();
    settings["gameServiceBaseUrl"] = baseUrl;
    settings["storageServerRoot"] = baseUrl + "/patch/";
    // The edits were made on a copy, so other settings survive and nothing changes before this
    // call.
    engine::settings::SetDocument(std::move(settings));
}

}  // namespace App
