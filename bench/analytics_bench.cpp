// Analytics reports into the desktop sink (buffered JSON lines in the data
// folder). Target: building and sending one event with 10 properties to the
// analytics service under 5 us; the file writes are part of the measure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/bridge/analytics_bridge.h"
#include "engine/core/application.h"
#include "engine/core/kernel.h"
#include "engine/core/service.h"
#include "engine/prefs/pref_store.h"
#include "src/data/db.h"
#include "src/service/log_event.h"

namespace {

namespace fs = std::filesystem;

// A fresh data folder with the desktop sink and in-memory player records.
class SinkFolder {
public:
    SinkFolder() {
        std::string tmpl = (fs::temp_directory_path() / "analytics-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
        engine::ResetEngine();
        engine::RunResets();
        engine::Application::SetPersistentDataPath(path_);
        engine::Service<engine::PrefStore>::Install(std::make_shared<engine::MemoryPrefStore>());
        engine::Service<engine::AnalyticsBridge>::Install(std::make_shared<engine::DesktopAnalyticsBridge>());
        DB::Init();
        DB::User->MaxPassedLevel(41);
        DB::AdsData->PlayDays(3);
    }
    ~SinkFolder() {
        engine::ResetEngine();
        engine::RunResets();
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
};

void BM_EventWithTenProperties(benchmark::State& state) {
    SinkFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const bool attribution = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        LogEvent::I()
            .Track("Shoping_Commodity_Buy")
            .Add("Commodity_ID", "com.shelf.gold_pack_2")
            .Add("Type", "Shop")
            .Add("Price", 4.99f)
            .Add("Times", ++n)
            .Add("IsFirst", false)
            .Add("OpenWay", "Home")
            .Add("GiftStall", 2)
            .Add("NowGoldNum", 1250)
            .CommonAttr(true)
            .Send(attribution);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventWithTenProperties)->Arg(0)->ArgName("attribution");
BENCHMARK(BM_EventWithTenProperties)->Arg(1)->ArgName("attribution");

}  // namespace
