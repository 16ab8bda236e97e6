#include "src/core/util_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/application.h"
#include "engine/device/device.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

fs::path PatchFolder() {
    return fs::path(engine::Application::persistentDataPath()) / engine::Device::Current().AppVersion();
}

TEST(UtilFile, WritesReadsAndReplacesFilesInThePatchFolder) {
    shelftest::World w;
    EXPECT_EQ(Util::File::GetPath("publish/vc.bytes"), (PatchFolder() / "publish/vc.bytes").string());
    EXPECT_FALSE(Util::File::IsExistsByLoc("publish/vc.bytes"));
    EXPECT_FALSE(Util::File::ReadLocalText("publish/vc.bytes"));

    Util::File::WriteFile("publish/vc.bytes", "first");
    EXPECT_TRUE(Util::File::IsExistsByLoc("publish/vc.bytes"));
    Util::File::WriteFile("publish/vc.bytes", "second, with \xC3\xA9");
    EXPECT_EQ(Util::File::ReadLocalText("publish/vc.bytes"), "second, with \xC3\xA9");
    EXPECT_FALSE(fs::exists(PatchFolder() / "publish/vc.bytes.tmp"));

    Util::File::WriteLocalText("notes.txt", "kept nowhere");
    EXPECT_FALSE(Util::File::IsExistsByLoc("notes.txt"));
    EXPECT_FALSE(Util::File::IsExistsByLoc("publish")) << "a folder is no file";
    EXPECT_TRUE(w.logs().empty());
}

TEST(UtilFile, NamesThatLeaveThePatchFolderAreRefused) {
    shelftest::World w;
    std::ofstream(fs::path(w.dataDir()) / "outside.txt") << "not the game's";
    for (const std::string name : {"../outside.txt", "/etc/hostname", "publish/../../outside.txt", "", "a\\b"}) {
        SCOPED_TRACE(name);
        w.ClearLogs();
        EXPECT_EQ(Util::File::GetPath(name), "");
        EXPECT_FALSE(Util::File::IsExistsByLoc(name));
        EXPECT_FALSE(Util::File::ReadLocalText(name));
        Util::File::WriteFile(name, "overwritten");
        EXPECT_EQ(w.CountLogged("Util.File: refused the file name"), 4);
    }
    std::ifstream in(fs::path(w.dataDir()) / "outside.txt");
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "not the game's");
}

}  // namespace
