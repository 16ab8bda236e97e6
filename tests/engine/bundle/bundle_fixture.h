// Content folders for bundle tests: files written under a temporary folder
// and packed with the real packer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/bundle/pack.h"
#include "tests/support/files.h"

namespace bundletest {

namespace fs = std::filesystem;

// Relative path (below the content folder) to file text.
using Files = std::map<std::string, std::string>;

using shelftest::ReadText;
using shelftest::WriteText;

inline void WriteFiles(const fs::path& root, const Files& files) {
    for (const auto& f : files) WriteText(root / f.first, f.second);
}

// Packs files (written below dir/content) into dir/package.
inline engine::bundle::PackResult PackFiles(const fs::path& dir, const Files& files, std::string password = "") {
    WriteFiles(dir / "content", files);
    engine::bundle::PackOptions o;
    o.source = dir / "content";
    o.output = dir / "package";
    o.password = std::move(password);
    return engine::bundle::Pack(o);
}

inline fs::path BundleFile(const fs::path& dir, const std::string& name) {
    return dir / "package" / "bundles" / (name + ".bytes");
}

}  // namespace bundletest
