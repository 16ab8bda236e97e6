#include "engine/settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/host/host.h"
#include "tests/support/world.h"

namespace engine::settings {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetSettings(nlohmann::json::parse(R"({
            "gameServiceBaseUrl": "http://127.0.0.1:18080",
            "retries": 2.5,
            "timeout": 7,
            "verbose": true,
            "ads": {"answerAfterSeconds": 0.25, "result": "failed", "inner": {"depth": 3}},
            "bundlePassword": ["hunter2"],
            "weird": "12"
        })"));
    }
    void TearDown() override { host::SetSettings(nlohmann::json::object()); }

    shelftest::World world_;
};

TEST_F(SettingsTest, TypedAccessorsWithNestedKeysAndDefaults) {
    EXPECT_EQ(String("gameServiceBaseUrl", "x"), "http://127.0.0.1:18080");
    EXPECT_EQ(String("ads.result", "success"), "failed");
    EXPECT_EQ(Double("ads.answerAfterSeconds", 1.0), 0.25);
    EXPECT_EQ(Int("ads.inner.depth", 0), 3);
    EXPECT_EQ(Int("retries", 0), 2);  // half to even
    EXPECT_EQ(Double("timeout", 0), 7.0);
    EXPECT_TRUE(Bool("verbose", false));
    ASSERT_NE(Find("ads.inner"), nullptr);
    EXPECT_EQ(*Find("ads.inner"), nlohmann::json({{"depth", 3}}));

    // Missing: the default, quietly.
    for (const char* key : {"nothing", "ads.nothing", "ads.inner.depth.more", "gameServiceBaseUrl.x", "", "ads."}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(String(key, "d"), "d");
        EXPECT_EQ(Int(key, -1), -1);
    }
    EXPECT_TRUE(world_.logs().empty());

    // Wrong kind: the default, with the key named in the log.
    EXPECT_EQ(Int("weird", 5), 5);
    EXPECT_FALSE(Bool("timeout", false));
    EXPECT_EQ(Double("ads", 1.5), 1.5);
    EXPECT_EQ(world_.CountLogged("Setting \"weird\""), 1);
    EXPECT_EQ(world_.CountLogged("Setting \"timeout\""), 1);
    EXPECT_EQ(world_.CountLogged("Setting \"ads\""), 1);
}

TEST_F(SettingsTest, SecretValuesNeverReachTheLog) {
    EXPECT_EQ(String("bundlePassword", ""), "");
    ASSERT_TRUE(world_.Logged("bundlePassword"));
    for (const auto& m : world_.logs()) EXPECT_EQ(m.text.find("hunter2"), std::string::npos) << m.text;
}

TEST(Settings, SecretKeyNames) {
    for (const char* name : {"clientSecret", "rankSigningSecret", "bundlePassword", "accessToken", "TOKEN",
                             "PassWordHint", "secret", "refresh_token_v2"}) {
        EXPECT_TRUE(IsSecretKey(name)) << name;
    }
    for (const char* name : {"clientId", "termsUrl", "tok", "pass", "secre", "", "feedbackMail"}) {
        EXPECT_FALSE(IsSecretKey(name)) << name;
    }
}

TEST(Settings, RedactedReplacesSecretsAtAnyDepth) {
    const nlohmann::json in = nlohmann::json::parse(R"({
        "clientId": "id-1",
        "clientSecret": "s3",
        "service": {"apiToken": {"nested": "x"}, "url": "http://h"},
        "accounts": [{"password": "p", "name": "n"}, 4],
        "emptyToken": ""
    })");
    const nlohmann::json want = nlohmann::json::parse(R"({
        "clientId": "id-1",
        "clientSecret": "***",
        "service": {"apiToken": "***", "url": "http://h"},
        "accounts": [{"password": "***", "name": "n"}, 4],
        "emptyToken": "***"
    })");
    EXPECT_EQ(Redacted(in), want);
    EXPECT_EQ(Redacted(nlohmann::json::array({1, "a"})), nlohmann::json::array({1, "a"}));
}

TEST(Settings, RedactedTextKeepsTheTextAsItCame) {
    struct Case {
        const char* in;
        const char* want;
    };
    const Case cases[] = {
        // Nothing secret: exactly as received, member order and number forms included.
        {R"({"z":1.50,"a":[1e2, "x"],  "m":{"b":2,"a":1}})", R"({"z":1.50,"a":[1e2, "x"],  "m":{"b":2,"a":1}})"},
        {R"({"code":1,"access_token":"s3","msg":"ok"})", R"({"code":1,"access_token":"***","msg":"ok"})"},
        {R"({ "b" : [ {"Password" : {"x":[1,"}"]} , "k":"v"} ], "a" : "\"token\"" })",
         R"({ "b" : [ {"Password" : "***" , "k":"v"} ], "a" : "\"token\"" })"},
        {R"({"apiToken":{"refresh_token":"r"},"n":null})", R"({"apiToken":"***","n":null})"},
        {R"([{"secret":true},{"secret" :-2.5e-3}])", R"([{"secret":"***"},{"secret" :"***"}])"},
        {R"({"token":"t"})", R"({"token":"***"})"},
        {"<html>token</html>", "<html>token</html>"},
        {R"({"token": "unterminated)", R"({"token": "unterminated)"},
    };
    for (const Case& c : cases) EXPECT_EQ(RedactedText(c.in), c.want) << c.in;
}

TEST(Settings, SecretValuesAreKnownByTheirTextUntilTheDocumentChanges) {
    SetDocument(nlohmann::json::parse(R"({
        "clientSecret": "s3", "clientId": "id-1",
        "service": {"apiToken": {"nested": "x"}}, "accounts": [{"password": "p"}], "emptyToken": ""
    })"));
    for (const char* secret : {"s3", "x", "p"}) EXPECT_TRUE(engine::settings::IsSecretValue(secret)) << secret;
    for (const char* plain : {"id-1", "", "S3"}) EXPECT_FALSE(engine::settings::IsSecretValue(plain)) << plain;
    SetDocument(nlohmann::json::object({{"bundlePassword", "b4"}}));
    EXPECT_FALSE(engine::settings::IsSecretValue("s3"));
    EXPECT_TRUE(engine::settings::IsSecretValue("b4"));
    SetDocument(nlohmann::json::object());
}

// The development settings shipped with the game: every listed key present,
// pointing at the loopback service, and no secret survives redaction.
TEST(Settings, ShippedDevelopmentFile) {
    const auto file = std::filesystem::path(__FILE__).parent_path() / "../../../content/settings.json";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream ss;
    ss << in.rdbuf();
    const nlohmann::json s = nlohmann::json::parse(ss.str(), nullptr, false);
    ASSERT_TRUE(s.is_object());

    for (const char* key : {"gameServiceBaseUrl", "storageServerRoot", "clientId", "clientSecret", "rankSigningSecret",
                            "bundlePassword", "termsUrl", "privacyUrl", "feedbackMail", "storePageUrl"}) {
        ASSERT_TRUE(s.contains(key) && s[key].is_string() && !s[key].get<std::string>().empty()) << key;
    }
    EXPECT_EQ(s["gameServiceBaseUrl"], "http://127.0.0.1:18080");
    EXPECT_EQ(s["storageServerRoot"], "http://127.0.0.1:18080/patch/");
    EXPECT_TRUE(s["ads"].is_object());
    EXPECT_TRUE(s["purchases"]["products"].is_array());

    const std::string shown = Redacted(s).dump();
    for (const char* key : {"clientSecret", "rankSigningSecret", "bundlePassword"}) {
        EXPECT_EQ(shown.find(s[key].get<std::string>()), std::string::npos) << key;
    }
    EXPECT_NE(shown.find(s["clientId"].get<std::string>()), std::string::npos);
}

}  // namespace
}  // namespace engine::settings
