// What the player records use of modules that come later, in the narrowest
// form: the upload queue that takes every remote change, and the login's
// auth data that the account record copies. Each has a default with the
// least behaviour, held by the engine's service slots; the owning module
// installs the real one:
//
//   engine::Service<DataCenter::IUploadQueue>::Install(std::make_shared<MyQueue>());
//   engine::Service<DataCenter::IUploadQueue>::Get().Enqueue("Bag", "prop.Hint", 4);
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/service.h"
#include "engine/json/json.h"

namespace DataCenter {

class CountingUploadQueue;

// Receives each remote change of a record while the data layer is logged
// in: key is a field name, or a field name, a dot and an entry key; value
// is the field's (or the entry's) JSON value. It owns the debounce, the
// batches and their posting.
class IUploadQueue {
public:
    using DefaultService = CountingUploadQueue;
    virtual ~IUploadQueue() = default;
    virtual void Enqueue(const std::string& recordName, const std::string& key,
                         const engine::json::OrderedJson& value) = 0;
};

// The default: keeps nothing, counts the changes it was given.
class CountingUploadQueue final : public IUploadQueue {
public:
    void Enqueue(const std::string&, const std::string&, const engine::json::OrderedJson&) override { ++count_; }
    size_t Count() const { return count_; }

private:
    size_t count_ = 0;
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
