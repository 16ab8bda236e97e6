#include <gtest/gtest.h>

#include "engine/bundle/bundle.h"
#include "engine/bundle/version_file.h"
#include "engine/crypto/hash.h"
#include "tests/engine/bundle/bundle_fixture.h"
#include "tests/support/world.h"

namespace engine::bundle {
namespace {

using bundletest::BundleFile;
using bundletest::Files;
using bundletest::PackFiles;
using bundletest::ReadText;
namespace fs = std::filesystem;

const Files& SampleContent() {
    static const Files files = {
        {"config/Item.csv", "id,name\n1,cup\n"},
        {"config/Const.json", "{\"lives\":5}"},
        {"models/Bottle.tree.json", R"({"components": [{"type": "MeshFilter", "size": [1, 2, 1]}]})"},
        {"models/bundle.json", R"({"dependencies": ["shaders"]})"},
        {"shaders/list.txt", "Standard\n"},
        {"ui/icons/icons.sprite.json", R"({"width": 64, "height": 64, "sprites": [{"name": "coin", "width": 16, "height": 16}]})"},
        {"ui/icons/bundle.json", R"({"encrypted": true})"},
    };
    return files;
}

TEST(PackBundles, SameInputGivesIdenticalFilesAndTheVersionFileListsThem) {
    shelftest::World world;
    const fs::path a = fs::path(world.dataDir()) / "a";
    const fs::path b = fs::path(world.dataDir()) / "b";
    PackResult ra = PackFiles(a, SampleContent(), "Sixteen-Letters1");
    ASSERT_TRUE(ra.ok) << (ra.errors.empty() ? "" : ra.errors[0]);
    PackResult rb = PackFiles(b, SampleContent(), "Sixteen-Letters1");
    ASSERT_TRUE(rb.ok);

    ASSERT_EQ(ra.bundles.size(), 4u);
    std::string expected = R"({"VersionNum":1,"BundleRelativePath":"bundles","NeedFixBundles":false,"Bundles":[)";
    for (size_t i = 0; i < ra.bundles.size(); ++i) {
        const PackedBundle& p = ra.bundles[i];
        const std::string bytes = ReadText(BundleFile(a, p.name));
        EXPECT_EQ(bytes, ReadText(BundleFile(b, p.name))) << p.name;
        EXPECT_EQ(p.md5, crypto::Md5Hex(bytes));
        EXPECT_EQ(p.size, bytes.size());
        EXPECT_EQ(p.crc, Crc32(bytes));
        std::string deps = p.name == "models" ? R"(["shaders"])" : "[]";
        expected += std::string(i ? "," : "") + R"({"CRC":)" + std::to_string(p.crc) + R"(,"Dependency":)" + deps +
                    R"(,"Encrypted":)" + (p.name == "ui/icons" ? "true" : "false") + R"(,"MD5":")" + p.md5 +
                    R"(","Name":")" + p.name + R"(","Size":)" + std::to_string(p.size) + "}";
    }
    expected += "]}";
    EXPECT_EQ(ReadText(a / "package" / kVersionFile), expected);
    // The game reads it with the same codec, and writes it back the same.
    VersionFile read;
    std::string why;
    ASSERT_TRUE(ReadVersionFile(expected, read, why)) << why;
    EXPECT_EQ(read.bundles.size(), ra.bundles.size());
    EXPECT_EQ(read.bundles[1].dependencies, std::vector<std::string>{"shaders"});
    EXPECT_EQ(WriteVersionFile(read), expected);
    EXPECT_FALSE(ReadVersionFile(R"({"Bundles":[{"Name":"../x"}]})", read, why));
    EXPECT_EQ(why, "unsafe bundle name \"../x\"");
    EXPECT_EQ(ra.bundles[0].name, "config");
    EXPECT_EQ(ra.bundles[3].name, "ui/icons");

    // One changed file changes its own bundle only.
    bundletest::WriteText(a / "content" / "config" / "Item.csv", "id,name\n1,mug\n");
    PackOptions o;
    o.source = a / "content";
    o.output = a / "package";
    o.password = "Sixteen-Letters1";
    PackResult rc = Pack(o);
    ASSERT_TRUE(rc.ok);
    EXPECT_NE(rc.bundles[0].md5, ra.bundles[0].md5);
    for (size_t i = 1; i < rc.bundles.size(); ++i) EXPECT_EQ(rc.bundles[i].md5, ra.bundles[i].md5);
}

TEST(PackBundles, MissingSourceGivesAnEmptyPackageAndRemovedBundlesGoStale) {
    shelftest::World world;
    const fs::path dir = world.dataDir();
    PackOptions o;
    o.source = dir / "nothing";
    o.output = dir / "package";
    o.bundlePath = "ab";
    o.versionNum = 7;
    ASSERT_TRUE(Pack(o).ok);
    EXPECT_EQ(ReadText(dir / "package" / kVersionFile),
              R"({"VersionNum":7,"BundleRelativePath":"ab","NeedFixBundles":false,"Bundles":[]})");

    ASSERT_TRUE(PackFiles(dir, {{"one/a.txt", "a"}, {"two/b.txt", "b"}}).ok);
    ASSERT_TRUE(fs::exists(BundleFile(dir, "two")));
    fs::remove_all(dir / "content" / "two");
    ASSERT_TRUE(PackFiles(dir, {}).ok);
    EXPECT_TRUE(fs::exists(BundleFile(dir, "one")));
    EXPECT_FALSE(fs::exists(BundleFile(dir, "two")));
}

TEST(PackBundles, ErrorsNameTheProblemAndWriteNothing) {
    struct Case {
        const char* what;
        Files files;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"file at the top", {{"loose.txt", "x"}}, "belong to no bundle"},
        {"malformed tree", {{"m/Box.tree.json", R"({"children": {}})"}}, "\"children\" must be an array"},
        {"one name, one type", {{"c/Item.csv", "a"}, {"c/Item.txt", "b"}}, "two text assets are named \"Item\""},
        {"sheet sprite clash", {{"s/a.sprite.json", R"({"width":1,"height":1,"sprites":[{"name":"a","width":1,"height":1}]})"}},
         "two sprite assets are named \"a\""},
        {"bad template ref", {{"u/Shop.template.json", R"({"template": ""})"}}, "{\"template\": \"<registered path>\"}"},
        {"bad clip", {{"a/click.clip.json", R"({"length": -1})"}}, "must be {\"length\": seconds}"},
        {"encrypted, no password", {{"e/a.txt", "x"}, {"e/bundle.json", R"({"encrypted": true})"}},
         "no bundle password"},
        {"typo in settings", {{"e/a.txt", "x"}, {"e/bundle.json", R"({"encrypt": true})"}}, "unknown key \"encrypt\""},
        {"unknown dependency", {{"a/a.txt", "x"}, {"a/bundle.json", R"({"dependencies": ["b"]})"}},
         "depends on the unknown bundle b"},
        {"cycle",
         {{"a/a.txt", "x"}, {"a/bundle.json", R"({"dependencies": ["b"]})"}, {"b/b.txt", "x"},
          {"b/bundle.json", R"({"dependencies": ["a"]})"}},
         "dependency cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shelftest::World world;
        PackResult r = PackFiles(world.dataDir(), c.files);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
        EXPECT_FALSE(fs::exists(fs::path(world.dataDir()) / "package"));
    }
}

TEST(PackBundles, ResourcesAreCheckedAndMirroredIntoThePackage) {
    shelftest::World world;
    const fs::path dir = world.dataDir();
    PackOptions o;
    o.source = dir / "content" / "bundles";
    o.resources = dir / "content" / "resources";
    o.output = dir / "package";
    const fs::path out = dir / "package" / "resources";

    ASSERT_TRUE(Pack(o).ok) << "a missing resources folder is an empty one";
    EXPECT_TRUE(fs::is_directory(out));

    bundletest::WriteFiles(o.resources, {{"WordsBlock.txt", "bad\nworse\n"},
                                         {"UI/Icons/icons.sprite.json", R"({"width": 8, "height": 8})"},
                                         {"UI/Old.txt", "old"},
                                         {".hidden", "x"}});
    ASSERT_TRUE(Pack(o).ok);
    EXPECT_EQ(ReadText(out / "WordsBlock.txt"), "bad\nworse\n");
    EXPECT_TRUE(fs::exists(out / "UI/Icons/icons.sprite.json"));
    EXPECT_FALSE(fs::exists(out / ".hidden"));

    fs::remove(o.resources / "UI/Old.txt");
    ASSERT_TRUE(Pack(o).ok);
    EXPECT_FALSE(fs::exists(out / "UI/Old.txt")) << "stale files go";

    // The file rule is checked as for bundles, and a bad file writes nothing.
    bundletest::WriteFiles(o.resources, {{"UI/Words.txt", "a"}, {"UI/Words.csv", "b"}});
    PackResult r = Pack(o);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("the text \"Words\" is also given by"), std::string::npos) << r.errors[0];
    fs::remove(o.resources / "UI/Words.csv");
    bundletest::WriteFiles(o.resources, {{"UI/click.clip.json", R"({"length": "long"})"}});
    r = Pack(o);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("click.clip.json: must be {\"length\": seconds}"), std::string::npos) << r.errors[0];
    EXPECT_FALSE(fs::exists(out / "UI/Words.txt"));

    o.bundlePath = "resources/b";
    r = Pack(o);
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors[0].find("would mix bundles into the resources"), std::string::npos);
}

TEST(PackBundles, Crc32IsTheZipOne) {
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
}

}  // namespace
}  // namespace engine::bundle
