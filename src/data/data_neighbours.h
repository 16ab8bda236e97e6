// What the player records use of modules that come later, in the narrowest
// form: the upload queue that takes every remote change, and the login's
// auth data that the account record copies. Each has a default with the
// least behaviour; the owning module installs the real one once:
//
//   DataCenter::DataNeighbours::SetUploadQueue(std::make_shared<MyQueue>());
//   DataCenter::DataNeighbours::UploadQueue().Enqueue("Bag", "prop.Hint", 4);
//
// Installed services go back to the defaults on the engine reset.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/json/json.h"

namespace DataCenter {

// Receives each remote change of a record while the data layer is logged
// in: key is a field name, or a field name, a dot and an entry key; value
// is the field's (or the entry's) JSON value. It owns the debounce, the
// batches and their posting.
class IUploadQueue {
public:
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

class DataNeighbours {
public:
    static IUploadQueue& UploadQueue();
    static IAccountAuthSource& AuthSource();

    // Null puts the default back (a fresh counting queue).
    static void SetUploadQueue(std::shared_ptr<IUploadQueue> queue);
    static void SetAuthSource(std::shared_ptr<IAccountAuthSource> source);
};

}  // namespace DataCenter
