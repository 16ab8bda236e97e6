#include "src/app/services.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/config/config_source.h"
#include "src/ui/language.h"
#include "tests/support/world.h"

namespace {

TEST(Services, LanguageFilesAreReadThroughTheConfigurationReader) {
    shelftest::World w;
    auto source = std::make_shared<Orvel::CSVConfig::MemoryConfigSource>();
    source->Set("config/language/LanguageConfig", R"({"Default": {"index": 0, "name": "English", "describe": "English"}})");
    source->Set("config/language/English", R"({"Language27": {"value": "OK"}})");
    Orvel::CSVConfig::ConfigSource::SetCurrent(source);
    App::InstallServices();
    const Language::LanguageData* entry = Language::LanguageManager::Instance().GetLanguageDataByKey("Language27");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, "OK");
    EXPECT_FALSE(w.Logged("is not installed"));
}

}  // namespace
