// The loopback service's opponent names over raw HTTP: the same names for
// every player, and the requests it refuses.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/world.h"
#include "tests/sync/service_support.h"

namespace {

using Json = nlohmann::json;

// Names need both service headers and exactly one limit from 1 to 100. No player signs in here, so
// the answer cannot depend on one.
TEST(ServiceNames, TheFirstNamesOfItsOwnListAndTheRequestsItRefuses) {
    shelftest::World w;
    gameservice::GameService service(servicetest::ServiceOptions(w.dataDir() + "/service"));
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    httplib::Client client("127.0.0.1", service.port());
    const httplib::Headers good{{"CommonServiceToken", servicetest::kCommonToken}, {"debug", servicetest::kDebugToken}};

    // Without a reply this gives status 0 and a null value, and neither matches what the checks
    // below expect.
    auto names = [&](const std::string& query, const httplib::Headers& h) {
        auto res = client.Get("/common/GetNames" + query, h);
        return std::make_pair(res ? res->status : 0, res ? Json::parse(res->body, nullptr, false) : Json());
    };
    auto [status, reply] = names("?limit=3", good);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(reply["code"], 1);
    EXPECT_EQ(reply["data"], Json::array({"MapleFox", "NightOwl", "SunnyBee"}));
    EXPECT_EQ(names("?limit=3", good).second["data"], reply["data"]) << "the same each time";
    // A limit of 100 is allowed but the list holds 60 names, so the answer is shorter than asked
    // for and not an error.
    EXPECT_EQ(names("?limit=100", good).second["data"].size(), 60u) << "no more than the list";

    struct Refused {
        std::string query;
        httplib::Headers headers;
        int status;
    };
    // The first two rows each leave out one header: no common token gives 401, no debug token 403.
    // The others send both and spoil the limit, with 0 and 101 just outside its range.
    const Refused refused[] = {
        {"?limit=3", {{"debug", servicetest::kDebugToken}}, 401},
        {"?limit=3", {{"CommonServiceToken", servicetest::kCommonToken}}, 403},
        {"", good, 400},
        {"?limit=0", good, 400},
        {"?limit=101", good, 400},
        {"?limit=3x", good, 400},
        {"?limit=3&limit=4", good, 400},
    };
    for (const Refused& r : refused) {
        auto [code, body] = names(r.query, r.headers);
        EXPECT_EQ(code, r.status) << r.query;
        EXPECT_EQ(body["code"], r.status) << r.query;
    }
    // Headers and limit are valid here, so only the method is refused.
    EXPECT_EQ(client.Post("/common/GetNames?limit=3", good, "", "text/plain")->status, 405);
}

}  // namespace
