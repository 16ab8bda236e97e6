// The service's platform grants: one platform token is one player on every
// device, and a deletion takes the bearer's document whatever the body says.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

// Signs in with a Google token on the given device. If there is no reply or the status is not 200,
// the login comes back with its fields unset, so callers must check the token before relying on
// it.
servicetest::Login Platform(gameservice::GameService& service, const std::string& token, const std::string& device) {
    httplib::Client client("127.0.0.1", service.port());
    const std::string form = "grant_type=external&scope=all.full_access&client_id=tessarine&client_secret=" +
                             std::string(servicetest::kClientSecret) + "&external_token=" + token +
                             "&provider=google&guest_external_token=" + device;
    auto res = client.Post("/connect/token", form, "application/x-www-form-urlencoded");
    servicetest::Login login;
    if (!res || res->status != 200) return login;
    auto reply = nlohmann::json::parse(res->body, nullptr, false);
    login.token = reply["data"]["token"].get<std::string>();
    login.user = reply["data"]["user"]["UserId"].get<std::string>();
    return login;
}

// A player is found by the platform token, whichever device it comes from, so two devices share
// one document. Deletion in turn goes by the bearer token.
TEST(PlatformGrant, ASecondDeviceOfThePlayerGetsItsDocumentAndDeletionTakesOnlyTheBearers) {
    shelftest::World w;
    gameservice::GameService service(servicetest::ServiceOptions(w.dataDir() + "/service"));
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    httplib::Client client("127.0.0.1", service.port());
    // The arrow reads the status without testing for a reply first, so this helper needs a service
    // that answers.
    auto post = [&](const std::string& token, const std::string& body) {
        return client.Post("/data", {{"Authorization", "Bearer " + token}, {"client-version", "1"}}, body,
                           "application/json")
            ->status;
    };

    // The first two sign-ins share the account and differ in device; the third shares device-a and
    // differs in account. Equal users for the first pair and a different one for the third show
    // that the device does not decide.
    auto onA = Platform(service, "google-account-1", "device-a");
    auto onB = Platform(service, "google-account-1", "device-b");
    auto other = Platform(service, "google-account-2", "device-a");
    ASSERT_FALSE(onA.token.empty());
    EXPECT_EQ(onA.user, onB.user);
    EXPECT_NE(onA.user, other.user);
    ASSERT_EQ(post(onA.token, R"({"User.maxPassedLevel":3})"), 200);
    EXPECT_EQ(servicetest::Document(service, onB.token)["User"]["maxPassedLevel"], 3);

    auto guest = servicetest::Guest(service, "device-c");
    ASSERT_EQ(post(guest.token, R"({"User.maxPassedLevel":8})"), 200);
    // The body names the guest's device while the bearer is the Google player on device-b. The
    // document that must go is the one written through device-a, and the guest's level 8 must
    // stay.
    auto res = client.Delete("/data", {{"Authorization", "Bearer " + onB.token}, {"debug", servicetest::kDebugToken}},
                             R"({"GuestDeviceid":"device-c"})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(servicetest::Document(service, onA.token).dump(), "{}");
    EXPECT_EQ(servicetest::Document(service, guest.token)["User"]["maxPassedLevel"], 8);
}

}  // namespace
