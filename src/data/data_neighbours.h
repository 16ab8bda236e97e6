// What the data layer uses of modules above it, in the narrowest form: the
// document sender that carries the player-document requests, the analytics
// user properties of a login, and the login's auth data that the account
// record copies. Each has a default with the least behaviour, held by the
// engine's service slots; the owning module installs the real one from
// src/app/services.cpp:
//
//   engine::Service<DataCenter::IDocumentSender>::Install(std::make_shared<DocumentSender>());
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/core/service.h"
#include "engine/net/http_client.h"

namespace DataCenter {

class UnsentDocumentSender;

// GET and POST of the player document. done gets the response when the
// request finished with a success status, null in every other end (the
// sender has logged how it ended); it is never called from inside Get or
// Post. The handle aborts the request.
class IDocumentSender {
public:
    using DefaultService = UnsentDocumentSender;
    using Callback = engine::Delegate<void(const engine::HttpResponse*)>;

    virtual ~IDocumentSender() = default;
    virtual engine::HttpHandle Get(const std::string& url, std::vector<engine::HttpHeader> headers, Callback done) = 0;
    virtual engine::HttpHandle Post(const std::string& url, std::vector<engine::HttpHeader> headers, std::string body,
                                    Callback done) = 0;
};

// The default: sends nothing; every request fails on the next frame.
class UnsentDocumentSender final : public IDocumentSender {
public:
    engine::HttpHandle Get(const std::string& url, std::vector<engine::HttpHeader> headers, Callback done) override;
    engine::HttpHandle Post(const std::string& url, std::vector<engine::HttpHeader> headers, std::string body,
                            Callback done) override;
};

// Analytics user properties: one user-property set with these pairs.
class IDataAnalytics {
public:
    virtual ~IDataAnalytics() = default;
    virtual void UserSet(const std::vector<std::pair<std::string, std::string>>& /*properties*/) {}
};

// The auth data of the current sign-in.
struct AccountAuth {
    std::string token;
    std::string Email;
    std::string DisplayName;
    std::string PhotoUrl;
    std::string ProviderId;
    std::string UserId;
    std::string ExternalId;
};

class IAccountAuthSource {
public:
    virtual ~IAccountAuthSource() = default;
    // Null before a sign-in has succeeded and after sign-out.
    virtual const AccountAuth* pAuth() const { return nullptr; }
};

}  // namespace DataCenter
