#include "engine/core/files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/world.h"

namespace {

namespace fs = std::filesystem;

TEST(Files, WholeReadsAndReplacingWrites) {
    shelftest::World world;
    const fs::path dir = world.dataDir();
    engine::ReadFailure why = engine::ReadFailure::TooLarge;
    EXPECT_FALSE(engine::ReadWholeFile(dir / "missing", 100, &why));
    EXPECT_EQ(why, engine::ReadFailure::Unreadable);
    EXPECT_FALSE(engine::ReadWholeFile(dir)) << "a folder is no file";

    ASSERT_TRUE(engine::WriteFileReplacing(dir / "a/b/c.txt", "first"));
    ASSERT_TRUE(engine::WriteFileReplacing(dir / "a/b/c.txt", std::string("se\0cond", 7)));
    EXPECT_EQ(engine::ReadWholeFile(dir / "a/b/c.txt"), std::string("se\0cond", 7));
    EXPECT_FALSE(fs::exists(dir / "a/b/c.txt.tmp"));
    EXPECT_FALSE(engine::ReadWholeFile(dir / "a/b/c.txt", 6, &why));
    EXPECT_EQ(why, engine::ReadFailure::TooLarge);

    // A file where a folder must go: the write fails and nothing is left.
    shelftest::WriteText(dir / "blocker", "x");
    EXPECT_FALSE(engine::WriteFileReplacing(dir / "blocker/inside.txt", "y"));
    EXPECT_EQ(shelftest::ReadText(dir / "blocker"), "x");
}

TEST(Files, PlainRelativePaths) {
    for (const char* ok : {"a", "a/b.c", "ui/icons/Coin"}) EXPECT_TRUE(engine::IsPlainRelativePath(ok)) << ok;
    for (const char* bad : {"", "/a", "a/", "a//b", "./a", "a/../b", "..", "a\\b", "c:a", "a\tb", "a\x7f"})
        EXPECT_FALSE(engine::IsPlainRelativePath(bad)) << bad;
}

}  // namespace
