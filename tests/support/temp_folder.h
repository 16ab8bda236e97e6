// TempFolder: a fresh folder below the system's temporary folder, removed
// with everything in it when the object goes. The test harness's data
// folder and the benchmarks' stores and fixtures use it; it needs no
// GoogleTest.
//
//   shelftest::TempFolder dir("prefs-bench");   // /tmp/prefs-bench-XXXXXX
//   auto store = engine::SqlitePrefStore::Open(dir.path());
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace shelftest {

class TempFolder {
public:
    // path() is empty when the folder could not be made.
    explicit TempFolder(const std::string& prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace shelftest
